#!/usr/bin/python3
"""Strict scripted game-server peer: login, encrypted session and table rules.

Listens on 127.0.0.1 (an ephemeral port), prints "port <n>" on standard
output, accepts one connection and plays a script. Until "secure" every byte
in both directions is XORed with a key stream: byte i of the stream is the low
byte of the i-th output of a 32-bit Mersenne Twister seeded with the
configured seed, taken at the stream position modulo its length, each
direction counting its own position from 0. After "secure" every message is a
frame: 4 bytes little-endian length N (a positive multiple of 16, at most
0x3FFFFF), then N bytes of AES-256-CBC with PKCS#7 padding under a key and IV
derived from the session pass phrase and the salt as OpenSSL's EVP_BytesToKey
does with SHA-256 and 2048 rounds. The login's "encuserid" and
"encpassword" are base64 of RSA PKCS#1 v1.5 blocks under the private key the
script names (any key size: blocks of the key's size, k - 11 bytes each).

Every line the client sends is checked when it arrives, whatever the script
expects next:
  - heartbeat: "0 ack" only once the session is established ("beginsessionok"
    sent), never while the previous one is unanswered, never sooner than the
    client's interval after the peer's "0 ackreply", and due within the
    interval plus a slack (the first one within the slack after
    "beginsessionok"); every "0 ack" the peer sends is answered with one
    "0 ackreply" within the time-out, and no other "ackreply" comes;
  - numbering: named messages ("_ex_") and game requests ("hello") carry 0;
    an answer carries the number of the open prompt (the last numbered line
    sent, when it was "hello", "sutehai?", "naki?", "tenpai?" or "ready?");
    an answer with no open prompt, a second answer to one prompt, or an
    answer to a prompt that a later numbered line replaced is refused; after
    "accept" an answer numbered as a prompt of an earlier connection is
    refused whatever the new connection asked (a script numbers the new
    connection's prompts anew: it may not send such a number as a prompt);
  - legality for the own hand, which the peer follows from the lines it sends
    ("seat", "kyokustart", "haipai", "tsumo", "sutehai", "open", "richi",
    "dora"): the answer must be one the prompt allows and offers; a discard
    names a held tile, "tsumogiri" only the drawn tile, in riichi only the
    drawn tile goes; "richi" only when offered for the tile, on a closed hand
    not yet in riichi that is ready after the discard; "tsumo" and "ron" only
    on a complete hand; "pon", "chi" and "kan" with held tiles that make the
    call with the offered tile, never in riichi; a closed quad of four held
    tiles (in riichi only of the drawn tile's kind, keeping the wait), an
    added quad on an own triplet; "tenpai" only on a ready hand and "noten"
    only on one that is not.
After the script nothing but heartbeats may arrive for the end wait.

Exit status 0 when every expectation held, 1 with "peer: line <n>: <reason>"
on standard error otherwise.

Script directives (blank lines and lines starting with # are skipped):
  key-stream <seed> <length>   the scrambling key stream (decimal)
  salt <16 hex digits>         the key-derivation salt
  private-key <path>           PEM private key for the login fields
  expect-login <user> <type> <platform> <version>
                               the next line is the login with encrypted
                               fields; "-" for an empty platform; remembers
                               the decrypted pass phrase
  expect-login-plain <user> <type> <version>
                               the next line is a login with empty fields
  secure                       switch both directions to frames
  send <text>                  <text> and CR LF: scrambled, or one frame
  send-frame <escaped>         one frame of the given bytes (\\r \\n \\\\ \\xNN)
  send-split <n> <escaped>     the bytes as two frames, cut after <n> bytes
  expect <text>                the next line from the client equals <text>
  expect-re <regex>            the next line fully matches <regex>
  expect-silence <ms>          no line arrives for <ms> (heartbeats aside)
  expect-silence-until <path> <ms>
                               no line arrives (heartbeats aside) until the
                               file <path> exists, which must be within <ms>:
                               the one driving the client says when to go on
  expect-close [<ms>]          the client closes the connection; lines that
                               come first are still checked
  acks reply|ignore|keep       "0 ack" lines: answer "0 ackreply" and skip,
                               skip, or treat as ordinary lines (default);
                               the client's "0 ackreply" never reaches the
                               script
  expect-acks <n>              at least <n> heartbeats have come on this
                               connection (lines meanwhile stay queued)
  heartbeat <ms> [<slack ms>]  the client's heartbeat interval (default 5000)
                               and how late an "ack" may be (default 5000)
  heartbeat off                no due time (a client without a heartbeat)
  end-wait <ms>                how long the peer watches for stray lines after
                               the script (default 500)
  timeout <ms>                 how long expect-style directives wait (default 5000)
  close                        close the connection
  accept                       accept the next connection (positions restart, not secure;
                               the own seat stays, its hand waits for a new deal)
  table <hands> <seed>         accept three more connections and play a whole
                               game for four seats (below)

"table" (after "acks reply": the peer answers every seat's heartbeat while
it waits for any one of them): the connection already accepted and the next
three take seats A0 to D0 in that order. Each logs in (any user and account type, encrypted fields
checked against the private key), gets "loginok", switches to frames, sends
"beginsession" and gets "beginsessionok"; then the peer greets each with a
numbered "hello", seats the four players and plays <hands> deals from a wall
shuffled with <seed>: draws, discard prompts, call offers, riichi, concealed
and added quads with replacement draws, wins and exhaustive draws with the
tenpai prompt. Lines that change the table are numbered. The last line on
standard error counts the answers checked.

The peer shares no code with the client: its key stream, frames, key
derivation, RSA and its table rules are its own.
"""

import argparse
import base64
import hashlib
import os
import random
import re
import select
import socket
import struct
import sys
import time

from cryptography.hazmat.primitives import padding as sym_padding
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import padding as rsa_padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MAX_FRAME = 0x3FFFFF
ALPHABET = ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
            "!\"#$%&'()*+,-./:;<=>?[\\]^_{|}~")

NAMES = ["NULL", "ack", "ackreply", "hello", "error", "seat", "player", "gamestart", "gameend",
         "kyokustart", "kyokuend", "ready?", "point", "dice", "haipai", "open", "dora", "uradora",
         "tsumo", "sutehai?", "sutehai", "naki?", "say", "agari", "ryukyoku", "tenpai?", "rinshan",
         "tsumogiri", "richi", "ankan", "kakan", "yes", "no", "chi", "pon", "kan", "ron", "tenpai",
         "noten", "_ex_"]
# What each prompt may be answered with; the optional answers only when the
# prompt lists them.
ANSWERS = {
    "hello": {"hello"},
    "sutehai?": {"sutehai", "tsumo", "ankan", "kakan"},
    "naki?": {"no", "ron", "pon", "chi", "kan"},
    "tenpai?": {"tenpai", "noten"},
    "ready?": {"yes"},
}
OFFERED_ONLY = {"tsumo", "ankan", "kakan", "ron", "pon", "chi", "kan"}
ANSWER_NAMES = set().union(*ANSWERS.values())

SUITS = "mpsz"
WINDS = ["1z", "2z", "3z", "4z"]
CODES = ["A0", "B0", "C0", "D0"]


class ScriptError(Exception):
    pass


# Tiles ------------------------------------------------------------------------

def kind(tile):
    """Kind index 0-33 of a tile text; a red five (upper-case suit) is its five."""
    if len(tile) != 2 or not tile[0].isdigit() or tile[1].lower() not in SUITS:
        raise ScriptError("not a tile: %r" % tile)
    suit = SUITS.index(tile[1].lower())
    number = int(tile[0])
    if number < 1 or number > (7 if suit == 3 else 9):
        raise ScriptError("not a tile: %r" % tile)
    return suit * 9 + number - 1


def plain(tile):
    return tile[0] + tile[1].lower()


def split_tiles(text):
    if len(text) % 2 != 0 or not text:
        raise ScriptError("not a tile list: %r" % text)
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


def waits(tiles, concealed):
    """The kinds that would complete the hand."""
    if len(tiles) % 3 != 1:
        return set()
    c = counts_of(tiles)
    found = set()
    for k in range(34):
        if c[k] >= 4:
            continue
        suit, number = divmod(k, 9)
        if is_complete(tiles + ["%d%s" % (number + 1, SUITS[suit])], concealed):
            found.add(k)
    return found


def is_ready(tiles, concealed):
    return bool(waits(tiles, concealed))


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
    """The hand without each tile (exact text); ScriptError when one is missing."""
    rest = list(hand)
    for t in tiles:
        if t not in rest:
            raise ScriptError("%s is not in the hand %s" % (t, "".join(sorted(hand))))
        rest.remove(t)
    return rest


# Lines ------------------------------------------------------------------------

def percent_unescape(token):
    return re.sub(rb"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), token)


class Line:
    """One protocol line: number, name, parameters and arguments (unescaped texts)."""

    def __init__(self, raw):
        self.raw = raw
        tokens = raw.split(b" ")
        self.params = {}
        words = []
        for token in tokens:
            at = token.find(b"=")
            if at > 0:
                self.params[token[:at].decode("latin-1")] = percent_unescape(token[at + 1:]).decode("utf-8", "replace")
            else:
                words.append(percent_unescape(token).decode("utf-8", "replace"))
        self.valid = len(words) >= 2 and re.fullmatch(r"[+-]?\d+", words[0]) is not None and words[1] in NAMES
        self.number = int(words[0]) if self.valid else 0
        self.name = words[1] if self.valid else ""
        self.args = words[2:] if self.valid else []

    def has(self, name):
        return name in self.args


# The own seat -------------------------------------------------------------------

class Hand:
    """The connection's own seat as the peer's lines show it."""

    def __init__(self):
        self.code = None
        self.reset()

    def reset(self):
        self.tiles = []
        self.melds = []  # (kind word, tiles): "pon", "chi", "minkan", "ankan"
        self.riichi = False
        self.drawn = None
        self.dealt = False
        self.dora = []

    def concealed(self):
        return all(word == "ankan" for word, _ in self.melds)

    def text(self):
        return "".join(self.tiles) + "".join(" %s(%s)" % (w, "".join(t)) for w, t in self.melds)

    def follow(self, line):
        """Applies a line the peer sent to this seat's hand."""
        name, args = line.name, line.args
        if name == "seat" and args:
            self.code = args[0]
            self.reset()
        elif name == "kyokustart":
            self.reset()
        elif name in ("dora", "uradora") and args:
            self.dora.append(args[-1])
        if self.code is None or not args or args[0] != self.code:
            return
        if name == "haipai" and len(args) >= 2 and "xx" not in args[1]:
            self.tiles = split_tiles(args[1])
            self.dealt = True
        elif name == "tsumo":
            tile = args[2] if len(args) >= 3 and args[2] != "rinshan" else None
            if tile is not None:
                kind(tile)
                self.tiles.append(tile)
            self.drawn = tile
        elif name == "sutehai" and len(args) >= 2:
            if self.dealt:
                self.tiles = remove_exact(self.tiles, [args[1]])
            self.drawn = None
            if "richi" in args[2:]:
                self.riichi = True
        elif name == "richi":
            self.riichi = True
        elif name == "open" and len(args) >= 2 and self.dealt:
            self.open(args[1], args[2] if len(args) >= 3 else None)
            self.drawn = None

    def open(self, text, called):
        at = 0
        while at < len(text):
            bracket = text[at]
            if bracket in "(<[":
                close = {"(": ")", "<": ">", "[": "]"}[bracket]
                end = text.find(close, at)
                if end < 0:
                    raise ScriptError("unclosed group in %r" % text)
                listed = split_tiles(text[at + 1:end])
                at = end + 1
                if bracket == "[":
                    if called is None:
                        raise ScriptError("an added quad without its tile: %r" % text)
                    self.tiles = remove_exact(self.tiles, [called])
                    for i, (word, tiles) in enumerate(self.melds):
                        if word == "pon" and sorted(tiles) == sorted(listed):
                            self.melds[i] = ("minkan", tiles + [called])
                            break
                    else:
                        raise ScriptError("no triplet %s to add to" % "".join(listed))
                else:
                    self.tiles = remove_exact(self.tiles, listed)
                    if called is not None:
                        group = listed + [called]
                        if len(group) == 4:
                            word = "minkan"
                        elif kind(group[0]) == kind(group[1]):
                            word = "pon"
                        else:
                            word = "chi"
                        self.melds.append((word, group))
                    else:
                        self.melds.append(("ankan", listed))
                called = None
            else:
                self.tiles = split_tiles(text[at:])
                return


def check_answer(prompt, hand, line):
    """Raises ScriptError when `line` is no legal answer to `prompt` for `hand`."""
    name, args = line.name, line.args
    if name not in ANSWERS[prompt.name]:
        raise ScriptError("%s is no answer to %s" % (name, prompt.name))
    if name in OFFERED_ONLY and name not in prompt.offered:
        raise ScriptError("%s was not offered" % name)
    if prompt.name == "tenpai?" and prompt.offered & {"tenpai", "noten"} and name not in prompt.offered:
        raise ScriptError("%s was not offered" % name)
    if name == "hello":
        return
    if line.params:
        raise ScriptError("parameters on an answer")
    if name in ("yes", "no", "tsumo", "ron", "tenpai", "noten") and args:
        raise ScriptError("arguments after %s" % name)
    if name in ("yes", "no"):
        return
    if not hand.dealt:
        raise ScriptError("no hand has been dealt to the own seat")
    concealed = hand.concealed()
    if name == "sutehai":
        if not args:
            raise ScriptError("a discard without a tile")
        tile, flags = args[0], args[1:]
        kind(tile)
        if any(f not in ("tsumogiri", "richi") for f in flags) or len(set(flags)) != len(flags):
            raise ScriptError("unknown or repeated flags %r" % flags)
        rest = remove_exact(hand.tiles, [tile])
        if "tsumogiri" in flags and tile != hand.drawn:
            raise ScriptError("tsumogiri of %s, but the drawn tile is %s" % (tile, hand.drawn))
        if hand.riichi and tile != hand.drawn:
            raise ScriptError("in riichi only the drawn tile %s may go" % hand.drawn)
        if "richi" in flags:
            offered = prompt.params.get("richi")
            if hand.riichi:
                raise ScriptError("riichi declared twice")
            if offered is None or plain(tile) not in [plain(t) for t in split_tiles(offered)]:
                raise ScriptError("riichi was not offered for %s" % tile)
            if not concealed:
                raise ScriptError("riichi on an open hand")
            if not is_ready(rest, True):
                raise ScriptError("riichi on a hand that is not ready after the discard")
    elif name == "tsumo":
        if hand.drawn is None or not is_complete(hand.tiles, concealed):
            raise ScriptError("tsumo on a hand that is not complete")
    elif name == "ankan":
        if len(args) != 1:
            raise ScriptError("one tile list expected")
        tiles = split_tiles(args[0])
        if len(tiles) != 4 or len(set(map(kind, tiles))) != 1:
            raise ScriptError("not four of a kind")
        rest = remove_exact(hand.tiles, tiles)
        if hand.riichi:
            if hand.drawn is None or kind(hand.drawn) != kind(tiles[0]):
                raise ScriptError("in riichi only a quad of the drawn tile")
            before = remove_exact(hand.tiles, [hand.drawn])
            if waits(before, True) != waits(rest, True):
                raise ScriptError("the quad changes the wait")
    elif name == "kakan":
        if len(args) != 1:
            raise ScriptError("one tile expected")
        tile = split_tiles(args[0])
        if len(tile) != 1:
            raise ScriptError("one tile expected")
        remove_exact(hand.tiles, tile)
        if hand.riichi:
            raise ScriptError("an added quad in riichi")
        if not any(w == "pon" and kind(ts[0]) == kind(tile[0]) for w, ts in hand.melds):
            raise ScriptError("no own triplet of %s" % tile[0])
    elif name in ("ron", "pon", "chi", "kan"):
        offered = prompt.args[0] if prompt.args else None
        if offered is None:
            raise ScriptError("the call prompt names no tile")
        if name == "ron":
            if not is_complete(hand.tiles + [offered], concealed):
                raise ScriptError("ron on a hand that %s does not complete" % offered)
            return
        if hand.riichi:
            raise ScriptError("%s in riichi" % name)
        if len(args) != 1:
            raise ScriptError("one tile list expected")
        tiles = split_tiles(args[0])
        remove_exact(hand.tiles, tiles)
        if name in ("pon", "kan"):
            need = 2 if name == "pon" else 3
            if len(tiles) != need or any(kind(t) != kind(offered) for t in tiles):
                raise ScriptError("%s needs %d tiles of the offered kind" % (name, need))
        else:
            ks = sorted([kind(t) for t in tiles] + [kind(offered)])
            if len(tiles) != 2 or ks[0] >= 27 or ks[0] // 9 != ks[2] // 9 or ks != [ks[0], ks[0] + 1, ks[0] + 2]:
                raise ScriptError("chi tiles do not make a sequence with %s" % offered)
    elif name in ("tenpai", "noten"):
        # A wait on a kind whose four copies the seat holds itself is no wait.
        own = counts_of(hand.tiles + [t for _, tiles in hand.melds for t in tiles])
        ready = any(own[k] < 4 for k in waits(hand.tiles, concealed))
        if name == "tenpai" and not ready:
            raise ScriptError("tenpai on a hand that is not ready")
        if name == "noten" and ready:
            raise ScriptError("noten on a ready hand")


class Prompt:
    def __init__(self, line):
        self.number = line.number
        self.name = line.name
        self.args = line.args
        self.params = line.params
        self.offered = set(a for a in line.args if a in NAMES)
        self.answered = False


# Connections --------------------------------------------------------------------

def twister_bytes(seed, count):
    """Low bytes of the first `count` outputs of MT19937 seeded with `seed`."""
    state = [0] * 624
    state[0] = seed & 0xFFFFFFFF
    for i in range(1, 624):
        state[i] = (1812433253 * (state[i - 1] ^ (state[i - 1] >> 30)) + i) & 0xFFFFFFFF
    index = 624
    out = bytearray()
    for _ in range(count):
        if index >= 624:
            for i in range(624):
                y = (state[i] & 0x80000000) | (state[(i + 1) % 624] & 0x7FFFFFFF)
                state[i] = state[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            index = 0
        y = state[index]
        index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        out.append(y & 0xFF)
    return bytes(out)


def derive_key(passphrase, salt):
    """EVP_BytesToKey(AES-256-CBC, SHA-256, salt, passphrase, 2048): 32 key and 16 IV bytes."""
    produced = b""
    previous = b""
    while len(produced) < 48:
        block = previous + passphrase + salt
        for _ in range(2048):
            block = hashlib.sha256(block).digest()
        produced += block
        previous = block
    return produced[:32], produced[32:48]


def unescape(text):
    out = bytearray()
    raw = text.encode("utf-8")
    i = 0
    while i < len(raw):
        if raw[i] == 0x5C and i + 1 < len(raw):
            n = chr(raw[i + 1])
            if n in "rnt\\":
                out.append({"r": 13, "n": 10, "t": 9, "\\": 0x5C}[n])
                i += 2
                continue
            if n == "x" and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4].decode("ascii"), 16))
                i += 4
                continue
        out.append(raw[i])
        i += 1
    return bytes(out)


class Connection:
    def __init__(self, sock, peer):
        self.sock = sock
        self.peer = peer
        self.raw = b""           # bytes received, not yet decoded
        self.plain = b""         # decoded bytes, not yet taken as lines
        self.lines = []          # checked lines for the script, oldest first
        self.send_position = 0
        self.receive_position = 0
        self.secure = False
        self.key = None
        self.passphrase = None
        self.closed_by_client = False
        self.closed = False
        # Heartbeat.
        self.session_at = None   # when "beginsessionok" went out
        self.client_acks = 0
        self.ack_open = None     # the client's unanswered "ack"
        self.reply_at = None     # when the peer last answered one
        self.server_acks = []    # the peer's "ack"s awaiting "ackreply"
        # Numbering and the own seat.
        self.prompt = None
        self.withdrawn = set()
        self.prompt_numbers = set()  # every prompt number sent on this connection
        self.stale = set()           # prompt numbers of the earlier connections
        self.hand = Hand()

    # Scrambling -------------------------------------------------------------

    def xor(self, data, position):
        key = self.peer.key_stream
        if not key:
            return data, position
        out = bytes(b ^ key[(position + i) % len(key)] for i, b in enumerate(data))
        return out, (position + len(data)) % len(key)

    # Frames ------------------------------------------------------------------

    def cipher(self):
        if self.key is None:
            if self.passphrase is None:
                raise ScriptError("secure without a pass phrase")
            self.key = derive_key(self.passphrase, self.peer.salt)
        return Cipher(algorithms.AES(self.key[0]), modes.CBC(self.key[1]))

    def seal(self, data):
        padder = sym_padding.PKCS7(128).padder()
        padded = padder.update(data) + padder.finalize()
        encryptor = self.cipher().encryptor()
        body = encryptor.update(padded) + encryptor.finalize()
        return struct.pack("<I", len(body)) + body

    def open_frames(self):
        while len(self.raw) >= 4:
            (length,) = struct.unpack("<I", self.raw[:4])
            if length == 0 or length % 16 or length > MAX_FRAME:
                raise ScriptError("bad frame length %d" % length)
            if len(self.raw) < 4 + length:
                return
            body, self.raw = self.raw[4:4 + length], self.raw[4 + length:]
            decryptor = self.cipher().decryptor()
            padded = decryptor.update(body) + decryptor.finalize()
            unpadder = sym_padding.PKCS7(128).unpadder()
            try:
                self.plain += unpadder.update(padded) + unpadder.finalize()
            except ValueError:
                raise ScriptError("frame with a bad padding")

    # Sending -----------------------------------------------------------------

    def send_bytes(self, data):
        # Stamped before the bytes leave, so that the client's replies are
        # never measured as sooner than they came.
        self.track_bytes(data)
        if self.secure:
            self.sock.sendall(self.seal(data))
        else:
            scrambled, self.send_position = self.xor(data, self.send_position)
            self.sock.sendall(scrambled)

    def send_line(self, text):
        self.send_bytes(text.encode("utf-8") + b"\r\n")

    def track_bytes(self, data):
        """Follows every whole line in bytes the peer sent (payloads skipped)."""
        while b"\r\n" in data:
            raw, data = data.split(b"\r\n", 1)
            line = Line(raw)
            self.track(line)
            size = line.params.get("datasize")
            if size and size.isdigit():
                data = data[int(size):]

    def track(self, line):
        now = time.monotonic()
        if not line.valid:
            return
        if line.name == "ack":
            self.server_acks.append(now)
            return
        if line.name == "ackreply":
            if self.ack_open is None:
                raise ScriptError("the script answers an ack the client did not send")
            self.ack_open = None
            self.reply_at = now
            return
        if line.name == "_ex_" and line.args[:1] == ["beginsessionok"]:
            self.session_at = now
        if line.number != 0 or line.name == "hello":
            if self.prompt is not None and not self.prompt.answered and line.number != 0:
                self.withdrawn.add(self.prompt.number)
            if line.name in ANSWERS:
                if line.number in self.stale:
                    raise ScriptError("prompt number %d was a prompt of an earlier connection"
                                      % line.number)
                if line.number != 0:
                    self.prompt_numbers.add(line.number)
                self.prompt = Prompt(line)
            elif line.number != 0:
                self.prompt = None
        self.hand.follow(line)

    # Receiving ---------------------------------------------------------------

    def heartbeat_due(self):
        """When the client's next "ack" is due, or None."""
        if self.peer.interval is None or self.session_at is None or self.ack_open is not None:
            return None
        if self.reply_at is not None:
            return self.reply_at + (self.peer.interval + self.peer.slack) / 1000.0
        if self.client_acks == 0:
            return self.session_at + self.peer.slack / 1000.0
        return None

    def check_times(self, now):
        due = self.heartbeat_due()
        if due is not None and now > due:
            raise ScriptError("the client's heartbeat is overdue by %d ms" % ((now - due) * 1000))
        for sent in self.server_acks:
            if now - sent > self.peer.timeout_ms / 1000.0:
                raise ScriptError("no ackreply to the peer's ack")

    def next_time(self):
        times = [t for t in [self.heartbeat_due()] if t is not None]
        times += [t + self.peer.timeout_ms / 1000.0 for t in self.server_acks]
        return min(times) if times else None

    def read_chunk(self):
        try:
            chunk = self.sock.recv(65536)
        except (ConnectionResetError, OSError):
            chunk = b""
        if not chunk:
            self.closed_by_client = True
            raise ScriptError("the client closed the connection")
        if self.secure:
            self.raw += chunk
            self.open_frames()
        else:
            plain, self.receive_position = self.xor(chunk, self.receive_position)
            self.plain += plain
        now = time.monotonic()
        while b"\r\n" in self.plain:
            raw, self.plain = self.plain.split(b"\r\n", 1)
            self.receive(raw, now)

    def receive(self, raw, now):
        """Checks one line from the client; keeps it for the script unless it is a heartbeat."""
        line = Line(raw)
        if not line.valid:
            raise ScriptError("unreadable line %r" % raw[:200])
        if line.name == "ack":
            if raw != b"0 ack":
                raise ScriptError("heartbeat line %r" % raw[:80])
            if self.session_at is None:
                raise ScriptError("ack before the session was established")
            if self.ack_open is not None:
                raise ScriptError("ack while the previous one is unanswered")
            if self.reply_at is not None and self.peer.interval is not None \
                    and (now - self.reply_at) * 1000 <= self.peer.interval:
                raise ScriptError("ack %d ms after the reply, within the interval of %d ms"
                                  % ((now - self.reply_at) * 1000, self.peer.interval))
            self.client_acks += 1
            self.ack_open = now
            if self.peer.acks == "reply":
                self.send_bytes(b"0 ackreply\r\n")
            elif self.peer.acks == "keep":
                self.lines.append(raw)
            return
        if line.name == "ackreply":
            if raw != b"0 ackreply":
                raise ScriptError("heartbeat line %r" % raw[:80])
            if not self.server_acks:
                raise ScriptError("ackreply without an ack from the peer")
            self.server_acks.pop(0)
            return
        if line.name == "_ex_":
            if line.number != 0:
                raise ScriptError("named message numbered %d: %r" % (line.number, raw[:200]))
        elif line.name == "hello" and line.number == 0 and not (
                self.prompt is not None and self.prompt.name == "hello" and self.prompt.number == 0
                and not self.prompt.answered):
            pass  # a game request
        elif line.name in ANSWER_NAMES:
            if line.number in self.stale:
                raise ScriptError("answer to prompt %d of an earlier connection: %r"
                                  % (line.number, raw[:200]))
            prompt = self.prompt
            if prompt is None or prompt.answered:
                if line.number in self.withdrawn:
                    raise ScriptError("answer to prompt %d, which a later line replaced: %r"
                                      % (line.number, raw[:200]))
                if prompt is not None and line.number == prompt.number:
                    raise ScriptError("second answer to prompt %d: %r" % (prompt.number, raw[:200]))
                raise ScriptError("answer without a prompt: %r" % raw[:200])
            if line.number != prompt.number:
                raise ScriptError("answer numbered %d to prompt %d: %r" % (line.number, prompt.number, raw[:200]))
            try:
                check_answer(prompt, self.hand, line)
            except ScriptError as error:
                raise ScriptError("%r to %r holding %s: %s"
                                  % (raw.decode("utf-8", "replace"), prompt.name, self.hand.text(), error))
            prompt.answered = True
        else:
            raise ScriptError("the client may not send %r" % raw[:200])
        self.lines.append(raw)

    def switch_secure(self):
        if self.plain or self.raw or self.lines:
            raise ScriptError("bytes before the switch: %r" % (self.plain + self.raw + b"".join(self.lines))[:80])
        self.secure = True

    def close(self):
        if self.closed:
            return
        self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def pump(conns, until, want=None, done=None):
    """Reads whatever arrives on the open connections until the deadline or `done`.

    Heartbeat deadlines of every connection are watched meanwhile. `done`
    defaults to `want` (by default the first connection) having a kept line;
    the result is whether it came true."""
    want = want or conns[0]
    done = done or (lambda: bool(want.lines))
    while True:
        now = time.monotonic()
        live = [c for c in conns if not c.closed and not c.closed_by_client]
        for c in live:
            c.check_times(now)
        if done():
            return True
        ends = [until] + [t for t in (c.next_time() for c in live) if t is not None]
        wait = min(ends) - now
        if now >= until:
            return False
        if not live:
            return False
        ready, _, _ = select.select([c.sock for c in live], [], [], max(0.0, wait))
        for c in live:
            if c.sock in ready:
                c.read_chunk()


# The script ---------------------------------------------------------------------

class Peer:
    def __init__(self, listener, lines):
        self.listener = listener
        self.script = lines
        self.timeout_ms = 5000
        self.acks = "keep"
        self.interval = 5000
        self.slack = 5000
        self.end_wait = 500
        self.key_stream = b""
        self.salt = b""
        self.private_key = None
        self.conn = None
        self.conns = []

    def accept_new(self):
        ready, _, _ = select.select([self.listener], [], [], self.timeout_ms / 1000.0 * 2)
        if not ready:
            raise ScriptError("no client connected")
        sock, _ = self.listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn = Connection(sock, self)
        self.conns.append(conn)
        return conn

    def accept(self):
        before = self.conn
        if before:
            before.close()
        self.conn = self.accept_new()
        if before:
            # The prompts of the connection that ended died with it; the player who comes back keeps
            # the seat (the hand is dealt again by the script's replay, or a new "seat" line).
            self.conn.stale = before.stale | before.prompt_numbers
            self.conn.hand.code = before.hand.code

    def deadline(self, milliseconds=None):
        return time.monotonic() + (self.timeout_ms if milliseconds is None else milliseconds) / 1000.0

    def next_line(self, conn=None, deadline=None):
        conn = conn or self.conn
        deadline = deadline or self.deadline()
        while not conn.lines:
            if not pump([conn], deadline):
                raise ScriptError("no line within the time-out (have %r)" % conn.plain[:80])
        return conn.lines.pop(0)

    def rsa_decrypt(self, field):
        data = base64.b64decode(field, validate=True)
        size = self.private_key.key_size // 8
        if not data or len(data) % size:
            raise ScriptError("encrypted field of %d bytes for a %d-byte key" % (len(data), size))
        out = b""
        for at in range(0, len(data), size):
            out += self.private_key.decrypt(data[at:at + size], rsa_padding.PKCS1v15())
        return out

    def field_length(self, text):
        """Characters of the base64 of the RSA blocks that carry `text`."""
        size = self.private_key.key_size // 8
        blocks = max(1, -(-len(text) // (size - 11)))
        return 4 * -(-(blocks * size) // 3)

    def login_fields(self, line, user, account, version):
        tokens = line.split(b" ")
        keys = [b"encpassword", b"encuserid", b"platform", b"version"]
        if len(tokens) != 9 or tokens[:2] != [b"0", b"_ex_"] or tokens[6] != b"login" \
                or (user is not None and tokens[7:] != [user.encode(), account.encode()]):
            raise ScriptError("not the login line: %r" % (line[:60] + b" ... " + b" ".join(tokens[6:])))
        fields = {}
        for token, key in zip(tokens[2:6], keys):
            name, equals, value = token.partition(b"=")
            if name != key or not equals:
                raise ScriptError("parameter %r where %r belongs" % (token[:40], key))
            fields[key] = percent_unescape(value)
        if version is not None and fields[b"version"] != version.encode():
            raise ScriptError("version %r" % fields[b"version"])
        return tokens[7], fields

    def encrypted_login(self, conn, user, account, platform, version):
        user_bytes, fields = self.login_fields(self.next_line(conn), user, account, version)
        if platform is not None and fields[b"platform"] != (b"" if platform == "-" else platform.encode()):
            raise ScriptError("platform %r" % fields[b"platform"])
        if self.private_key is None:
            raise ScriptError("expect-login needs a private key")
        lengths = (len(fields[b"encuserid"]), len(fields[b"encpassword"]))
        if lengths != (self.field_length(user_bytes), self.field_length(b"x" * 16)):
            raise ScriptError("field lengths %d, %d" % lengths)
        if self.rsa_decrypt(fields[b"encuserid"]) != user_bytes:
            raise ScriptError("encuserid does not decrypt to the user")
        phrase = self.rsa_decrypt(fields[b"encpassword"])
        if len(phrase) != 16 or any(chr(c) not in ALPHABET for c in phrase):
            raise ScriptError("pass phrase %r outside the alphabet" % phrase)
        conn.passphrase = phrase
        conn.key = None

    def run(self):
        # A time-out among the set-up lines also bounds the wait for the client: a program that
        # first shows its screens connects long after the peer started.
        for _, text in self.script:
            word, _, rest = text.partition(" ")
            if word == "timeout":
                self.timeout_ms = int(rest)
            elif word not in ("key-stream", "salt", "private-key", "acks"):
                break
        self.accept()
        last = ""
        for number, text in self.script:
            try:
                self.step(text)
            except (ScriptError, OSError, ValueError) as error:
                raise ScriptError("line %d: %s: %s" % (number, text, error))
            last = text.split(" ")[0]
        if last in ("close", "expect-close", "table"):
            return
        try:
            self.watch_end(self.conn)
        except (ScriptError, OSError, ValueError) as error:
            raise ScriptError("after the script: %s" % error)

    def watch_end(self, conn):
        """Nothing but heartbeats may come after the script."""
        if conn.closed or conn.closed_by_client:
            return
        try:
            pump([conn], self.deadline(self.end_wait))
        except ScriptError:
            if not conn.closed_by_client:
                raise
        if conn.lines:
            raise ScriptError("stray line %r" % conn.lines[0][:200])

    def step(self, text):
        word, _, rest = text.partition(" ")
        if word == "key-stream":
            seed, length = (int(v) for v in rest.split())
            self.key_stream = twister_bytes(seed, length)
        elif word == "salt":
            self.salt = bytes.fromhex(rest)
            if len(self.salt) != 8:
                raise ScriptError("the salt has 8 bytes")
        elif word == "private-key":
            with open(rest, "rb") as source:
                self.private_key = serialization.load_pem_private_key(source.read(), password=None)
        elif word == "expect-login":
            user, account, platform, version = rest.split(" ")
            self.encrypted_login(self.conn, user, account, platform, version)
        elif word == "expect-login-plain":
            user, account, version = rest.split(" ")
            _, fields = self.login_fields(self.next_line(), user, account, version)
            if fields[b"encuserid"] or fields[b"encpassword"]:
                raise ScriptError("encrypted fields are not empty")
            self.conn.passphrase = b""
            self.conn.key = None
        elif word == "secure":
            self.conn.switch_secure()
        elif word == "send":
            self.conn.send_line(rest)
        elif word == "send-frame":
            if not self.conn.secure:
                raise ScriptError("frames need secure mode")
            data = unescape(rest)
            self.conn.track_bytes(data)
            self.conn.sock.sendall(self.conn.seal(data))
        elif word == "send-split":
            cut, _, data = rest.partition(" ")
            data = unescape(data)
            cut = int(cut)
            self.conn.track_bytes(data)
            self.conn.sock.sendall(self.conn.seal(data[:cut]) + self.conn.seal(data[cut:]))
        elif word == "expect":
            line = self.next_line()
            if line != rest.encode("utf-8"):
                raise ScriptError("got %r" % line[:200])
        elif word == "expect-re":
            line = self.next_line()
            if not re.fullmatch(rest.encode("utf-8"), line):
                raise ScriptError("got %r" % line[:200])
        elif word == "expect-silence":
            if self.conn.plain or self.conn.lines:
                raise ScriptError("expected silence, have %r" % (self.conn.plain + b"".join(self.conn.lines))[:80])
            if pump([self.conn], self.deadline(int(rest))):
                raise ScriptError("expected silence, got %r" % self.conn.lines[0][:80])
        elif word == "expect-silence-until":
            path, _, wait = rest.rpartition(" ")
            deadline = self.deadline(int(wait))
            if self.conn.plain or self.conn.lines:
                raise ScriptError("expected silence, have %r" % (self.conn.plain + b"".join(self.conn.lines))[:80])
            while not os.path.exists(path):
                now = time.monotonic()
                if now >= deadline:
                    raise ScriptError("no %s within the time-out" % path)
                # The file is no socket event: look for it every 50 ms while the lines are watched.
                if pump([self.conn], min(deadline, now + 0.05)):
                    raise ScriptError("expected silence, got %r" % self.conn.lines[0][:80])
        elif word == "expect-close":
            deadline = self.deadline(int(rest) if rest else None)
            while True:
                try:
                    if not pump([self.conn], deadline):
                        raise ScriptError("the client did not close within the time-out")
                except ScriptError:
                    if self.conn.closed_by_client:
                        return
                    raise
                self.conn.lines = []
        elif word == "expect-acks":
            count = int(rest)
            if not pump([self.conn], self.deadline(), done=lambda: self.conn.client_acks >= count):
                raise ScriptError("%d heartbeats within the time-out" % self.conn.client_acks)
        elif word == "acks":
            if rest not in ("reply", "ignore", "keep"):
                raise ScriptError("unknown acks mode")
            self.acks = rest
        elif word == "heartbeat":
            values = rest.split()
            if values == ["off"]:
                self.interval = None
            else:
                self.interval = int(values[0])
                if len(values) > 1:
                    self.slack = int(values[1])
        elif word == "end-wait":
            self.end_wait = int(rest)
        elif word == "timeout":
            self.timeout_ms = int(rest)
        elif word == "close":
            self.conn.close()
        elif word == "accept":
            self.accept()
        elif word == "table":
            hands, seed = (int(v) for v in rest.split())
            self.play_table(hands, seed)
        else:
            raise ScriptError("unknown directive")

    # A whole game for four seats ----------------------------------------------

    def play_table(self, hands, seed):
        if self.acks == "keep":
            raise ScriptError("a table answers the heartbeat: acks reply first")
        conns = [self.conn] + [self.accept_new() for _ in range(3)]
        for conn in conns:
            self.encrypted_login(conn, None, None, None, None)
            conn.send_line("0 _ex_ loginok")
            conn.switch_secure()
            line = self.next_line(conn)
            if line != b"0 _ex_ beginsession":
                raise ScriptError("got %r for beginsession" % line[:200])
            conn.send_line("0 _ex_ beginsessionok")
        table = Table(self, conns, random.Random(seed))
        table.greet()
        for deal in range(hands):
            table.play(deal)
        table.finish()
        for conn in conns:
            self.watch_end(conn)
        for conn in conns:
            conn.close()
        sys.stderr.write("peer: %d answers checked (%s)\n"
                         % (table.checked, ", ".join("%s %d" % kv for kv in sorted(table.said.items()))))


class Seat:
    """The dealer's own record of one seat (the connection follows its own copy)."""

    def __init__(self, index, conn):
        self.index = index
        self.code = CODES[index]
        self.conn = conn
        self.points = 25000

    def reset(self):
        self.hand = []
        self.melds = []  # (kind word, list of tile texts)
        self.riichi = False

    def concealed(self):
        return all(word == "ankan" for word, _ in self.melds)

    def send(self, text):
        self.conn.send_line(text)


class Table:
    def __init__(self, peer, conns, rng):
        self.peer = peer
        self.conns = conns
        self.seats = [Seat(i, c) for i, c in enumerate(conns)]
        self.rng = rng
        self.number = 1
        self.checked = 0
        self.said = {}  # answer word (and "richi") -> how often

    def answer(self, seat, deadline):
        """The words of the seat's answer; the connection has checked its number and legality."""
        while True:
            while not seat.conn.lines:
                # Answers of other seats to their own prompts wait in their queues.
                if not pump(self.conns, deadline, seat.conn):
                    raise ScriptError("%s: no answer in time" % seat.code)
            raw = seat.conn.lines.pop(0)
            line = Line(raw)
            if line.name == "_ex_":
                continue
            self.checked += 1
            for w in [line.name] + [w for w in line.args if w == "richi"]:
                self.said[w] = self.said.get(w, 0) + 1
            return [line.name] + line.args

    def broadcast(self, text):
        for s in self.seats:
            s.send(text)

    def numbered(self, text):
        self.broadcast("%d %s" % (self.next_number(), text))

    def next_number(self):
        self.number += 1
        return self.number

    def greet(self):
        for s in self.seats:
            n = self.next_number()
            s.send("%d hello" % n)
            words = self.answer(s, self.peer.deadline())
            if words[0] != "hello":
                raise ScriptError("%s did not answer the greeting: %r" % (s.code, words))
        for s in self.seats:
            s.send("0 seat gameid=table %s" % s.code)
        for s in self.seats:
            self.broadcast("0 player %s bot%d" % (s.code, s.index))
        self.numbered("gamestart")

    # ---- one deal ----

    def play(self, deal):
        dealer = deal % 4
        for s in self.seats:
            s.reset()
        winds = " ".join(WINDS[(i - dealer) % 4] for i in range(4))
        self.numbered("kyokustart %d %s 0 0 1z %s" % (deal, CODES[dealer], winds))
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
        self.numbered("dora %s %s" % (dora_of(indicator), indicator))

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
                if is_ready(rest, True) and plain(t) not in riichi_kinds:
                    riichi_kinds.append(plain(t))
        params = " richi=%s" % "".join(riichi_kinds) if riichi_kinds else ""
        n = self.next_number()
        prompt = "%d sutehai?%s%s" % (n, params, "".join(" " + w for w in offered))
        seat.send(prompt)
        words = self.answer(seat, self.peer.deadline())
        return self.apply_discard(seat, words)

    def apply_discard(self, seat, words):
        word = words[0]
        if word == "tsumo":
            return ("tsumo",)
        if word == "ankan":
            tiles = split_tiles(words[1])
            seat.hand = remove_exact(seat.hand, tiles)
            seat.melds.append(("ankan", tiles))
            self.kans += 1
            self.broadcast("0 open %s <%s>" % (seat.code, "".join(tiles)))
            return ("ankan",)
        if word == "kakan":
            tile = split_tiles(words[1])[0]
            pons = [i for i, (w, ts) in enumerate(seat.melds) if w == "pon" and kind(ts[0]) == kind(tile)]
            seat.hand = remove_exact(seat.hand, [tile])
            triplet = seat.melds[pons[0]][1]
            seat.melds[pons[0]] = ("minkan", triplet + [tile])
            self.kans += 1
            self.broadcast("0 open %s [%s] %s" % (seat.code, "".join(triplet), tile))
            return ("kakan",)
        tile = words[1]
        flags = words[2:]
        seat.hand = remove_exact(seat.hand, [tile])
        riichi = "richi" in flags
        self.broadcast("0 sutehai %s %s%s%s" % (seat.code, tile, " tsumogiri" if "tsumogiri" in flags else "",
                                                 " richi" if riichi else ""))
        if riichi:
            seat.riichi = True
            seat.points -= 1000
            self.numbered("richi %s -1000" % seat.code)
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
                seat.send("%d naki? %s %s no" % (n, tile, " ".join(allowed)))
                prompts.append(seat)
        answers = []
        deadline = self.peer.deadline()
        for seat in prompts:
            words = self.answer(seat, deadline)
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
        self.numbered("agari %s %s %s" % (winner.code, loser.code if loser else winner.code, tile))
        if loser is None:
            for s in self.seats:
                if s is not winner:
                    s.points -= 1000
                    self.numbered("point %s -1000" % s.code)
            winner.points += 3000
            self.numbered("point %s +3000" % winner.code)
        else:
            loser.points -= 3000
            winner.points += 3000
            self.numbered("point %s -3000" % loser.code)
            self.numbered("point %s +3000" % winner.code)
        self.numbered("kyokuend")

    def exhaustive(self):
        deadline = self.peer.deadline()
        for s in self.seats:
            n = self.next_number()
            s.send("%d tenpai? tenpai noten" % n)
        for s in self.seats:
            self.answer(s, deadline)
        self.numbered("ryukyoku")
        self.numbered("kyokuend")

    def finish(self):
        ranked = sorted(self.seats, key=lambda s: -s.points)
        self.numbered("gameend " + " ".join("%s %d" % (s.code, s.points) for s in ranked))


def read_script(path):
    lines = []
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\r\n")
            if line.strip() and not line.lstrip().startswith("#"):
                lines.append((number, line))
    return lines


def main():
    parser = argparse.ArgumentParser(description="Strict scripted game-server peer")
    parser.add_argument("--script", required=True)
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    sys.stdout.write("port %d\n" % listener.getsockname()[1])
    sys.stdout.flush()

    peer = Peer(listener, read_script(args.script))
    try:
        peer.run()
    except ScriptError as error:
        sys.stderr.write("peer: %s\n" % error)
        return 1
    finally:
        for conn in peer.conns:
            conn.close()
        listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
