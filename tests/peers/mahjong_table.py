#!/usr/bin/python3
"""Game-server peer that deals and runs whole hands for four clients.

Listens on 127.0.0.1 (an ephemeral port), prints "port <n>" on standard
output and accepts four connections; the n-th connection to arrive takes seat
n (A0, B0, C0, D0). It greets each client, seats the four players, and plays
--hands deals from a wall shuffled with --seed: draws, discard prompts,
call offers to the other seats, riichi, concealed and added quads with their
replacement draws, wins and exhaustive draws with the ready prompt.

Every answer is checked against what the prompt offered and what the seat
holds: the word must be offered (or "no"), the tiles named must be in the
seat's hand and form the call, a discard in riichi must be the drawn tile,
"tsumogiri" must name the drawn tile, and "richi" must be offered for the
discarded kind and leave the hand ready. Exit status 0 when every answer was
legal and arrived in time, 1 with "peer: <reason>" on standard error
otherwise. The last line on standard error counts the answers checked.

The peer knows the game only as text lines; it shares no code with the client.
"""

import argparse
import random
import select
import socket
import sys
import time

SUITS = "mpsz"
WINDS = ["1z", "2z", "3z", "4z"]
CODES = ["A0", "B0", "C0", "D0"]
ANSWER_TIMEOUT = 5.0


class Illegal(Exception):
    pass


def kind(tile):
    """Kind index 0-33 of a tile text; a red five (upper-case suit) is its five."""
    if len(tile) != 2 or not tile[0].isdigit() or tile[1].lower() not in SUITS:
        raise Illegal("not a tile: %r" % tile)
    suit = SUITS.index(tile[1].lower())
    number = int(tile[0])
    if number < 1 or number > (7 if suit == 3 else 9):
        raise Illegal("not a tile: %r" % tile)
    return suit * 9 + number - 1


def split_tiles(text):
    if len(text) % 2 != 0 or not text:
        raise Illegal("not a tile list: %r" % text)
    tiles = [text[i:i + 2] for i in range(0, len(text), 2)]
    for t in tiles:
        kind(t)
    return tiles


def counts_of(tiles):
    c = [0] * 34
    for t in tiles:
        c[kind(t)] += 1
    return c


def groups_only(c, i=0):
    while i < 34 and c[i] == 0:
        i += 1
    if i == 34:
        return True
    if c[i] >= 3:
        c[i] -= 3
        ok = groups_only(c, i)
        c[i] += 3
        if ok:
            return True
    if i < 27 and i % 9 <= 6 and c[i + 1] > 0 and c[i + 2] > 0:
        c[i] -= 1
        c[i + 1] -= 1
        c[i + 2] -= 1
        ok = groups_only(c, i)
        c[i] += 1
        c[i + 1] += 1
        c[i + 2] += 1
        if ok:
            return True
    return False


def is_complete(tiles, concealed):
    """Groups and a pair; with a concealed hand also seven pairs and thirteen orphans."""
    if len(tiles) % 3 != 2:
        return False
    c = counts_of(tiles)
    for p in range(34):
        if c[p] >= 2:
            c[p] -= 2
            ok = groups_only(c)
            c[p] += 2
            if ok:
                return True
    if concealed and len(tiles) == 14:
        if sum(1 for n in c if n == 2) == 7:
            return True
        orphans = [0, 8, 9, 17, 18, 26] + list(range(27, 34))
        if all(c[k] >= 1 for k in orphans) and sum(c[k] for k in orphans) == 14:
            return True
    return False


def is_ready(tiles, concealed):
    c = counts_of(tiles)
    for k in range(34):
        if c[k] >= 4:
            continue
        suit, number = divmod(k, 9)
        probe = "%d%s" % (number + 1, SUITS[suit])
        if is_complete(tiles + [probe], concealed):
            return True
    return False


def dora_of(indicator):
    k = kind(indicator)
    suit, number = divmod(k, 9)
    number += 1
    if suit < 3:
        nxt = number % 9 + 1
    elif number <= 4:
        nxt = number % 4 + 1
    else:
        nxt = (number - 5 + 1) % 3 + 5
    return "%d%s" % (nxt, SUITS[suit])


def remove_exact(hand, tiles):
    """Removes each tile (exact text) from the hand; Illegal when one is missing."""
    rest = list(hand)
    for t in tiles:
        if t not in rest:
            raise Illegal("%s is not in the hand %s" % (t, "".join(sorted(hand))))
        rest.remove(t)
    return rest


class Seat:
    def __init__(self, index, sock):
        self.index = index
        self.code = CODES[index]
        self.sock = sock
        self.buffer = b""
        self.points = 25000

    def reset(self):
        self.hand = []
        self.melds = []  # (kind word, list of tile texts)
        self.riichi = False

    def concealed(self):
        return all(word == "ankan" for word, _ in self.melds)

    def send(self, text):
        self.sock.sendall(text.encode("utf-8") + b"\r\n")

    def read_line(self, deadline):
        while b"\r\n" not in self.buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Illegal("%s: no answer in time" % self.code)
            ready, _, _ = select.select([self.sock], [], [], remaining)
            if not ready:
                continue
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Illegal("%s closed the connection" % self.code)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("utf-8", "replace")

    def answer(self, number, deadline):
        """The words of the answer numbered `number` (heartbeats skipped)."""
        while True:
            line = self.read_line(deadline)
            if line == "0 ack":
                continue
            words = line.split(" ")
            if words[0] != str(number):
                raise Illegal("%s answered %r to prompt %d" % (self.code, line, number))
            if len(words) < 2:
                raise Illegal("%s sent an empty answer %r" % (self.code, line))
            return words[1:]


class Table:
    def __init__(self, seats, rng, verbose):
        self.seats = seats
        self.rng = rng
        self.verbose = verbose
        self.number = 1
        self.checked = 0
        self.said = {}  # answer word (and "richi") -> how often

    def log(self, text):
        if self.verbose:
            sys.stderr.write("peer: %s\n" % text)

    def broadcast(self, text):
        self.log(text)
        for s in self.seats:
            s.send(text)

    def tally(self, words):
        self.checked += 1
        for w in words[:1] + [w for w in words[1:] if w == "richi"]:
            self.said[w] = self.said.get(w, 0) + 1

    def next_number(self):
        self.number += 1
        return self.number

    def greet(self):
        for s in self.seats:
            n = self.next_number()
            s.send("%d hello" % n)
            words = s.answer(n, time.monotonic() + ANSWER_TIMEOUT)
            if words[0] != "hello":
                raise Illegal("%s did not answer the greeting: %r" % (s.code, words))
        for s in self.seats:
            s.send("0 seat gameid=smoke %s" % s.code)
        for s in self.seats:
            self.broadcast("0 player %s bot%d" % (s.code, s.index))
        self.broadcast("0 gamestart")

    # ---- one deal ----

    def play(self, deal):
        dealer = deal % 4
        for s in self.seats:
            s.reset()
        winds = " ".join(WINDS[(i - dealer) % 4] for i in range(4))
        self.broadcast("0 kyokustart %d %s 0 0 1z %s" % (deal, CODES[dealer], winds))
        for s in self.seats:
            self.broadcast("0 point %s =%d" % (s.code, s.points))

        wall = []
        for k in range(34):
            suit, number = divmod(k, 9)
            for copy in range(4):
                red = suit < 3 and number == 4 and copy == 0
                wall.append("%d%s" % (number + 1, SUITS[suit].upper() if red else SUITS[suit]))
        self.rng.shuffle(wall)
        self.dead = wall[:14]
        self.live = wall[14:]
        self.kans = 0
        for s in self.seats:
            s.hand = [self.live.pop() for _ in range(13)]
        for s in self.seats:
            for other in self.seats:
                shown = "".join(s.hand) if other is s else "xx" * 13
                other.send("0 haipai %s %s" % (s.code, shown))
        indicator = self.dead.pop()
        self.broadcast("0 dora %s %s" % (dora_of(indicator), indicator))

        turn = dealer
        drawn = self.draw(self.seats[turn], replacement=False)
        while True:
            seat = self.seats[turn]
            outcome = self.discard_prompt(seat, drawn)
            if outcome[0] == "tsumo":
                self.win(seat, None, seat.hand[-1])
                return
            if outcome[0] in ("ankan", "kakan"):
                drawn = self.draw(seat, replacement=True)
                continue
            tile = outcome[1]
            caller = self.offer_calls(seat, tile)
            if caller is None:
                if not self.live:
                    self.exhaustive()
                    return
                turn = (turn + 1) % 4
                drawn = self.draw(self.seats[turn], replacement=False)
                continue
            word, taker = caller
            if word == "ron":
                self.win(taker, seat, tile)
                return
            turn = taker.index
            drawn = self.draw(taker, replacement=True) if word == "kan" else None

    def draw(self, seat, replacement):
        tile = self.dead.pop() if replacement else self.live.pop()
        seat.hand.append(tile)
        flag = " rinshan" if replacement else ""
        for s in self.seats:
            if s is seat:
                s.send("0 tsumo %s %d %s%s" % (seat.code, len(self.live), tile, flag))
            else:
                s.send("0 tsumo %s %d%s" % (seat.code, len(self.live), flag))
        self.log("%s draws %s: %s" % (seat.code, tile, "".join(seat.hand)))
        return tile

    def discard_prompt(self, seat, drawn):
        offered = []
        if drawn is not None and is_complete(seat.hand, seat.concealed()):
            offered.append("tsumo")
        can_quad = drawn is not None and not seat.riichi and self.kans < 4 and len(self.live) > 0 and self.dead
        quad_kinds = [k for k in set(map(kind, seat.hand)) if counts_of(seat.hand)[k] == 4]
        if can_quad and quad_kinds:
            offered.append("ankan")
        added = [t for t in seat.hand
                 if any(w == "pon" and kind(ts[0]) == kind(t) for w, ts in seat.melds)]
        if can_quad and added:
            offered.append("kakan")
        riichi_kinds = []
        if (not seat.riichi and seat.concealed() and seat.points >= 1000 and len(self.live) >= 4
                and drawn is not None):
            for t in sorted(set(seat.hand)):
                rest = remove_exact(seat.hand, [t])
                if is_ready(rest, True) and t[0] + t[1].lower() not in riichi_kinds:
                    riichi_kinds.append(t[0] + t[1].lower())
        params = " richi=%s" % "".join(riichi_kinds) if riichi_kinds else ""
        n = self.next_number()
        prompt = "%d sutehai?%s%s" % (n, params, "".join(" " + w for w in offered))
        seat.send(prompt)
        words = seat.answer(n, time.monotonic() + ANSWER_TIMEOUT)
        self.tally(words)
        self.log("%s: %s -> %s" % (seat.code, prompt, " ".join(words)))
        try:
            return self.check_discard(seat, drawn, offered, riichi_kinds, words)
        except Illegal as error:
            raise Illegal("%s answered %r to %r holding %s: %s"
                          % (seat.code, " ".join(words), prompt, "".join(seat.hand), error))

    def check_discard(self, seat, drawn, offered, riichi_kinds, words):
        word = words[0]
        if word == "tsumo":
            if "tsumo" not in offered or len(words) != 1:
                raise Illegal("tsumo not offered")
            return ("tsumo",)
        if word == "ankan":
            if "ankan" not in offered or len(words) != 2:
                raise Illegal("ankan not offered")
            tiles = split_tiles(words[1])
            if len(tiles) != 4 or len(set(map(kind, tiles))) != 1:
                raise Illegal("not four of a kind")
            seat.hand = remove_exact(seat.hand, tiles)
            seat.melds.append(("ankan", tiles))
            self.kans += 1
            self.broadcast("0 open %s <%s>" % (seat.code, "".join(tiles)))
            return ("ankan",)
        if word == "kakan":
            if "kakan" not in offered or len(words) != 2:
                raise Illegal("kakan not offered")
            tile = split_tiles(words[1])
            if len(tile) != 1:
                raise Illegal("one tile expected")
            tile = tile[0]
            pons = [i for i, (w, ts) in enumerate(seat.melds) if w == "pon" and kind(ts[0]) == kind(tile)]
            if not pons:
                raise Illegal("no triplet of that kind")
            seat.hand = remove_exact(seat.hand, [tile])
            triplet = seat.melds[pons[0]][1]
            seat.melds[pons[0]] = ("minkan", triplet + [tile])
            self.kans += 1
            self.broadcast("0 open %s [%s] %s" % (seat.code, "".join(triplet), tile))
            return ("kakan",)
        if word != "sutehai" or len(words) < 2:
            raise Illegal("not an answer to a discard prompt")
        tile = words[1]
        kind(tile)
        flags = words[2:]
        if any(f not in ("tsumogiri", "richi") for f in flags) or len(set(flags)) != len(flags):
            raise Illegal("unknown or repeated flags")
        rest = remove_exact(seat.hand, [tile])
        if seat.riichi and tile != drawn:
            raise Illegal("in riichi only the drawn tile %s may go" % drawn)
        if "tsumogiri" in flags and tile != drawn:
            raise Illegal("tsumogiri names a tile that was not drawn (%s)" % drawn)
        riichi = "richi" in flags
        if riichi:
            if (tile[0] + tile[1].lower()) not in riichi_kinds:
                raise Illegal("riichi not offered for this tile")
            if not is_ready(rest, True):
                raise Illegal("riichi on a hand that is not ready")
        seat.hand = rest
        line = "0 sutehai %s %s%s%s" % (seat.code, tile, " tsumogiri" if "tsumogiri" in flags else "",
                                         " richi" if riichi else "")
        self.broadcast(line)
        if riichi:
            seat.riichi = True
            seat.points -= 1000
            self.broadcast("0 richi %s -1000" % seat.code)
        return ("sutehai", tile)

    def offer_calls(self, discarder, tile):
        prompts = []
        for step in range(1, 4):
            seat = self.seats[(discarder.index + step) % 4]
            allowed = []
            if is_complete(seat.hand + [tile], seat.concealed()):
                allowed.append("ron")
            held = counts_of(seat.hand)[kind(tile)]
            if not seat.riichi and self.live:
                if held >= 3 and self.kans < 4 and self.dead:
                    allowed.append("kan")
                if held >= 2:
                    allowed.append("pon")
                if step == 1 and self.chi_ways(seat, tile):
                    allowed.append("chi")
            if allowed:
                n = self.next_number()
                prompt = "%d naki? %s %s no" % (n, tile, " ".join(allowed))
                seat.send(prompt)
                prompts.append((seat, n, prompt, allowed))
        answers = []
        deadline = time.monotonic() + ANSWER_TIMEOUT
        for seat, n, prompt, allowed in prompts:
            words = seat.answer(n, deadline)
            self.tally(words)
            self.log("%s: %s -> %s" % (seat.code, prompt, " ".join(words)))
            try:
                self.check_call(seat, tile, allowed, words)
            except Illegal as error:
                raise Illegal("%s answered %r to %r holding %s: %s"
                              % (seat.code, " ".join(words), prompt, "".join(seat.hand), error))
            if words[0] != "no":
                answers.append((seat, words))
        for rank in ("ron", "kan", "pon", "chi"):
            for seat, words in answers:
                if words[0] == rank:
                    return self.apply_call(seat, tile, words)
        return None

    def chi_ways(self, seat, tile):
        k = kind(tile)
        if k >= 27:
            return []
        c = counts_of(seat.hand)
        number = k % 9
        ways = []
        for low in (number - 2, number - 1, number):
            if low < 0 or low + 2 > 8:
                continue
            others = [low + i for i in range(3) if low + i != number]
            if all(c[k - number + o] > 0 for o in others):
                ways.append(others)
        return ways

    def check_call(self, seat, tile, allowed, words):
        word = words[0]
        if word == "no":
            if len(words) != 1:
                raise Illegal("arguments after no")
            return
        if word not in allowed:
            raise Illegal("%s not offered" % word)
        if word == "ron":
            if len(words) != 1:
                raise Illegal("arguments after ron")
            return
        if len(words) != 2:
            raise Illegal("one tile list expected")
        tiles = split_tiles(words[1])
        remove_exact(seat.hand, tiles)
        if word in ("pon", "kan"):
            need = 2 if word == "pon" else 3
            if len(tiles) != need or any(kind(t) != kind(tile) for t in tiles):
                raise Illegal("%s needs %d tiles of the offered kind" % (word, need))
        else:
            ks = sorted([kind(t) for t in tiles] + [kind(tile)])
            if len(tiles) != 2 or ks[0] >= 27 or ks[0] // 9 != ks[2] // 9 or ks != [ks[0], ks[0] + 1, ks[0] + 2]:
                raise Illegal("chi tiles do not make a sequence with the offered tile")

    def apply_call(self, seat, tile, words):
        word = words[0]
        if word == "ron":
            return ("ron", seat)
        tiles = split_tiles(words[1])
        seat.hand = remove_exact(seat.hand, tiles)
        seat.melds.append(("pon" if word == "pon" else ("minkan" if word == "kan" else "chi"), tiles + [tile]))
        if word == "kan":
            self.kans += 1
        self.broadcast("0 open %s (%s) %s" % (seat.code, "".join(tiles), tile))
        return (word, seat)

    def win(self, winner, loser, tile):
        self.broadcast("0 agari %s %s %s" % (winner.code, loser.code if loser else winner.code, tile))
        if loser is None:
            for s in self.seats:
                if s is not winner:
                    s.points -= 1000
                    self.broadcast("0 point %s -1000" % s.code)
            winner.points += 3000
            self.broadcast("0 point %s +3000" % winner.code)
        else:
            loser.points -= 3000
            winner.points += 3000
            self.broadcast("0 point %s -3000" % loser.code)
            self.broadcast("0 point %s +3000" % winner.code)
        self.broadcast("0 kyokuend")

    def exhaustive(self):
        deadline = time.monotonic() + ANSWER_TIMEOUT
        asked = []
        for s in self.seats:
            n = self.next_number()
            s.send("%d tenpai? tenpai noten" % n)
            asked.append((s, n))
        for s, n in asked:
            words = s.answer(n, deadline)
            self.tally(words)
            if words not in (["tenpai"], ["noten"]):
                raise Illegal("%s answered %r to the ready prompt" % (s.code, " ".join(words)))
        self.broadcast("0 ryukyoku")
        self.broadcast("0 kyokuend")

    def finish(self):
        ranked = sorted(self.seats, key=lambda s: -s.points)
        self.broadcast("0 gameend " + " ".join("%s %d" % (s.code, s.points) for s in ranked))


def main():
    parser = argparse.ArgumentParser(description="Four-seat mahjong game-server peer")
    parser.add_argument("--hands", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    sys.stdout.write("port %d\n" % listener.getsockname()[1])
    sys.stdout.flush()

    seats = []
    table = None
    try:
        deadline = time.monotonic() + 20.0
        while len(seats) < 4:
            ready, _, _ = select.select([listener], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise Illegal("only %d clients connected" % len(seats))
            sock, _ = listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            seats.append(Seat(len(seats), sock))
        table = Table(seats, random.Random(args.seed), args.verbose)
        table.greet()
        for deal in range(args.hands):
            table.play(deal)
        table.finish()
    except (Illegal, OSError) as error:
        sys.stderr.write("peer: %s\n" % error)
        return 1
    finally:
        for s in seats:
            try:
                s.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.sock.close()
        listener.close()
    sys.stderr.write("peer: %d answers checked (%s)\n"
                     % (table.checked, ", ".join("%s %d" % kv for kv in sorted(table.said.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
