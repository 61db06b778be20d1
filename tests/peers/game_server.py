#!/usr/bin/python3
"""Scripted game-server peer for loopback tests.

Listens on 127.0.0.1 (an ephemeral port unless --port is given), prints
"port <n>" on standard output, accepts one connection and plays a script of
lines to send and answers to expect. Exit status 0 when every expectation held,
1 with "peer: line <n>: <reason>" on standard error otherwise.

Script directives (one per line; blank lines and lines starting with # are skipped):
  send <text>            send <text> and CR LF, bytes exactly as written
  raw <text>             send bytes without a terminator; escapes \\r \\n \\t \\\\ \\xNN
  fill <count> <char>    send <count> copies of one character, no terminator
  expect <text>          the next line from the client equals <text>
  expect-re <regex>      the next line fully matches <regex>
  expect-payload <text>  the next raw bytes equal <text> (escapes as for raw)
  expect-silence <ms>    nothing arrives for <ms>
  expect-close [<ms>]    the client closes the connection within <ms>
  acks reply|ignore|keep what to do with "0 ack" lines from the client while
                         expecting: answer "0 ackreply" and skip, skip, or treat as
                         an ordinary line (the default)
  mark                   remember the current time
  since-mark <min> [<max>]  milliseconds since the mark lie within the bounds
  sleep <ms>             stall for <ms>
  timeout <ms>           how long expect-style directives wait (default 5000)
  close                  close the connection
  accept                 accept the next connection

The peer knows the protocol only as text lines; it shares no code with the client.
"""

import argparse
import re
import select
import socket
import sys
import time

ACK = b"0 ack"
ACKREPLY = b"0 ackreply\r\n"


class ScriptError(Exception):
    pass


def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):  # backslash
            n = chr(raw[i + 1])
            if n == "r":
                out.append(13)
                i += 2
            elif n == "n":
                out.append(10)
                i += 2
            elif n == "t":
                out.append(9)
                i += 2
            elif n == "\\":
                out.append(0x5C)
                i += 2
            elif n == "x" and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4].decode("ascii"), 16))
                i += 4
            else:
                out.append(c)
                i += 1
        else:
            out.append(c)
            i += 1
    return bytes(out)


class Connection:
    def __init__(self, sock, verbose):
        self.sock = sock
        self.buffer = b""
        self.closed_by_peer = False
        self.verbose = verbose

    def send(self, data):
        self.sock.sendall(data)

    def _fill(self, deadline):
        """Reads more bytes; False on time-out, raises when the client closed."""
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return False
        ready, _, _ = select.select([self.sock], [], [], remaining)
        if not ready:
            return False
        try:
            chunk = self.sock.recv(65536)
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed_by_peer = True
            raise ScriptError("the client closed the connection")
        self.buffer += chunk
        return True

    def read_line(self, deadline):
        while b"\r\n" not in self.buffer:
            if not self._fill(deadline):
                raise ScriptError("no line within the time-out (buffered %r)" % self.buffer[:80])
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        if self.verbose:
            sys.stderr.write("peer: got %r\n" % line[:200])
        return line

    def read_bytes(self, count, deadline):
        while len(self.buffer) < count:
            if not self._fill(deadline):
                raise ScriptError("only %d of %d bytes within the time-out" % (len(self.buffer), count))
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def expect_silence(self, milliseconds):
        deadline = time.monotonic() + milliseconds / 1000.0
        if self.buffer:
            raise ScriptError("expected silence, have %r" % self.buffer[:80])
        try:
            if self._fill(deadline):
                raise ScriptError("expected silence, got %r" % self.buffer[:80])
        except ScriptError:
            if self.closed_by_peer:
                raise ScriptError("expected silence, the client closed the connection")
            raise

    def expect_close(self, deadline):
        while True:
            try:
                if not self._fill(deadline):
                    raise ScriptError("the client did not close within the time-out")
            except ScriptError:
                if self.closed_by_peer:
                    return
                raise
            self.buffer = b""  # bytes before the close are not checked here

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Peer:
    def __init__(self, listener, script_lines, verbose):
        self.listener = listener
        self.lines = script_lines
        self.verbose = verbose
        self.timeout_ms = 5000
        self.acks = "keep"
        self.mark = time.monotonic()
        self.conn = None

    def accept(self):
        ready, _, _ = select.select([self.listener], [], [], self.timeout_ms / 1000.0 * 2)
        if not ready:
            raise ScriptError("no client connected")
        sock, _ = self.listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.conn:
            self.conn.close()
        self.conn = Connection(sock, self.verbose)

    def deadline(self, milliseconds=None):
        return time.monotonic() + (self.timeout_ms if milliseconds is None else milliseconds) / 1000.0

    def next_line(self):
        """The next line from the client, after the heartbeat handling of `acks`."""
        deadline = self.deadline()
        while True:
            line = self.conn.read_line(deadline)
            if line == ACK and self.acks != "keep":
                if self.acks == "reply":
                    self.conn.send(ACKREPLY)
                continue
            return line

    def run(self):
        self.accept()
        for number, text in self.lines:
            try:
                self.step(text)
            except ScriptError as error:
                raise ScriptError("line %d: %s: %s" % (number, text, error))
            except OSError as error:
                raise ScriptError("line %d: %s: %s" % (number, text, error))

    def step(self, text):
        word, _, rest = text.partition(" ")
        if word == "send":
            self.conn.send(rest.encode("utf-8") + b"\r\n")
        elif word == "raw":
            self.conn.send(unescape(rest))
        elif word == "fill":
            count, char = rest.split(" ", 1)
            self.conn.send(char.encode("utf-8")[:1] * int(count))
        elif word == "expect":
            line = self.next_line()
            if line != rest.encode("utf-8"):
                raise ScriptError("got %r" % line[:200])
        elif word == "expect-re":
            line = self.next_line()
            if not re.fullmatch(rest.encode("utf-8"), line):
                raise ScriptError("got %r" % line[:200])
        elif word == "expect-payload":
            wanted = unescape(rest)
            data = self.conn.read_bytes(len(wanted), self.deadline())
            if data != wanted:
                raise ScriptError("got %r" % data[:200])
        elif word == "expect-silence":
            self.conn.expect_silence(int(rest))
        elif word == "expect-close":
            self.conn.expect_close(self.deadline(int(rest) if rest else None))
        elif word == "acks":
            if rest not in ("reply", "ignore", "keep"):
                raise ScriptError("unknown acks mode")
            self.acks = rest
        elif word == "mark":
            self.mark = time.monotonic()
        elif word == "since-mark":
            bounds = [int(v) for v in rest.split()]
            elapsed = (time.monotonic() - self.mark) * 1000.0
            if elapsed < bounds[0] or (len(bounds) > 1 and elapsed > bounds[1]):
                raise ScriptError("%.0f ms since the mark" % elapsed)
        elif word == "sleep":
            time.sleep(int(rest) / 1000.0)
        elif word == "timeout":
            self.timeout_ms = int(rest)
        elif word == "close":
            self.conn.close()
        elif word == "accept":
            self.accept()
        else:
            raise ScriptError("unknown directive")


def read_script(path):
    lines = []
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            if line.endswith("\r"):
                line = line[:-1]
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            lines.append((number, line))
    return lines


def main():
    parser = argparse.ArgumentParser(description="Scripted game-server peer")
    parser.add_argument("--script", required=True, help="the script file")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: any free port)")
    parser.add_argument("--verbose", action="store_true", help="log every received line to stderr")
    args = parser.parse_args()

    script = read_script(args.script)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(4)
    sys.stdout.write("port %d\n" % listener.getsockname()[1])
    sys.stdout.flush()

    peer = Peer(listener, script, args.verbose)
    try:
        peer.run()
    except ScriptError as error:
        sys.stderr.write("peer: %s\n" % error)
        return 1
    finally:
        if peer.conn:
            peer.conn.close()
        listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
