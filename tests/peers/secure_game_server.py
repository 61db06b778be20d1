#!/usr/bin/python3
"""Scripted game-server peer that speaks the login and the encrypted session.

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
script names.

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
  expect-silence <ms>          nothing arrives for <ms>
  expect-close [<ms>]          the client closes the connection
  acks reply|ignore|keep       "0 ack" lines: answer "0 ackreply" and skip,
                               skip, or treat as ordinary lines (default)
  timeout <ms>                 how long expect-style directives wait (default 5000)
  close                        close the connection
  accept                       accept the next connection (positions restart, not secure)

The peer shares no code with the client: its key stream, frames, key
derivation and RSA are its own.
"""

import argparse
import base64
import hashlib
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

ACK = b"0 ack"
MAX_FRAME = 0x3FFFFF
ALPHABET = ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
            "!\"#$%&'()*+,-./:;<=>?[\\]^_{|}~")


class ScriptError(Exception):
    pass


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


def percent_unescape(token):
    return re.sub(rb"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), token)


class Connection:
    def __init__(self, sock, peer):
        self.sock = sock
        self.peer = peer
        self.raw = b""           # bytes received, not yet decoded
        self.plain = b""         # decoded bytes, not yet taken as lines
        self.send_position = 0
        self.receive_position = 0
        self.secure = False
        self.closed_by_client = False

    # Scrambling -------------------------------------------------------------

    def xor(self, data, position):
        key = self.peer.key_stream
        if not key:
            return data, position
        out = bytes(b ^ key[(position + i) % len(key)] for i, b in enumerate(data))
        return out, (position + len(data)) % len(key)

    # Frames ------------------------------------------------------------------

    def cipher(self):
        if self.peer.passphrase is None:
            raise ScriptError("secure without a pass phrase")
        key, iv = derive_key(self.peer.passphrase, self.peer.salt)
        return Cipher(algorithms.AES(key), modes.CBC(iv))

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

    # Transport ---------------------------------------------------------------

    def send_bytes(self, data):
        if self.secure:
            self.sock.sendall(self.seal(data))
        else:
            scrambled, self.send_position = self.xor(data, self.send_position)
            self.sock.sendall(scrambled)

    def fill(self, deadline):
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
            self.closed_by_client = True
            raise ScriptError("the client closed the connection")
        if self.secure:
            self.raw += chunk
            self.open_frames()
        else:
            plain, self.receive_position = self.xor(chunk, self.receive_position)
            self.plain += plain
        return True

    def read_line(self, deadline):
        while b"\r\n" not in self.plain:
            if not self.fill(deadline):
                raise ScriptError("no line within the time-out (have %r)" % self.plain[:80])
        line, self.plain = self.plain.split(b"\r\n", 1)
        return line

    def switch_secure(self):
        if self.plain or self.raw:
            raise ScriptError("bytes before the switch: %r" % (self.plain + self.raw)[:80])
        self.secure = True

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Peer:
    def __init__(self, listener, lines):
        self.listener = listener
        self.lines = lines
        self.timeout_ms = 5000
        self.acks = "keep"
        self.key_stream = b""
        self.salt = b""
        self.private_key = None
        self.passphrase = None
        self.conn = None

    def accept(self):
        ready, _, _ = select.select([self.listener], [], [], self.timeout_ms / 1000.0 * 2)
        if not ready:
            raise ScriptError("no client connected")
        sock, _ = self.listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.conn:
            self.conn.close()
        self.conn = Connection(sock, self)

    def deadline(self, milliseconds=None):
        return time.monotonic() + (self.timeout_ms if milliseconds is None else milliseconds) / 1000.0

    def next_line(self):
        deadline = self.deadline()
        while True:
            line = self.conn.read_line(deadline)
            if line == ACK and self.acks != "keep":
                if self.acks == "reply":
                    self.conn.send_bytes(b"0 ackreply\r\n")
                continue
            return line

    def rsa_decrypt(self, field):
        data = base64.b64decode(field, validate=True)
        size = self.private_key.key_size // 8
        if not data or len(data) % size:
            raise ScriptError("encrypted field of %d bytes" % len(data))
        out = b""
        for at in range(0, len(data), size):
            out += self.private_key.decrypt(data[at:at + size], rsa_padding.PKCS1v15())
        return out

    def login_fields(self, line, user, account, version):
        tokens = line.split(b" ")
        keys = [b"encpassword", b"encuserid", b"platform", b"version"]
        if len(tokens) != 9 or tokens[:2] != [b"0", b"_ex_"] or tokens[6:] != [b"login", user.encode(), account.encode()]:
            raise ScriptError("not the login line: %r" % line[:200])
        fields = {}
        for token, key in zip(tokens[2:6], keys):
            name, equals, value = token.partition(b"=")
            if name != key or not equals:
                raise ScriptError("parameter %r where %r belongs" % (token[:40], key))
            fields[key] = percent_unescape(value)
        if fields[b"version"] != version.encode():
            raise ScriptError("version %r" % fields[b"version"])
        return fields

    def run(self):
        self.accept()
        for number, text in self.lines:
            try:
                self.step(text)
            except (ScriptError, OSError, ValueError) as error:
                raise ScriptError("line %d: %s: %s" % (number, text, error))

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
            fields = self.login_fields(self.next_line(), user, account, version)
            if fields[b"platform"] != (b"" if platform == "-" else platform.encode()):
                raise ScriptError("platform %r" % fields[b"platform"])
            if len(fields[b"encuserid"]) != 344 or len(fields[b"encpassword"]) != 344:
                raise ScriptError("field lengths %d, %d" % (len(fields[b"encuserid"]), len(fields[b"encpassword"])))
            if self.rsa_decrypt(fields[b"encuserid"]) != user.encode():
                raise ScriptError("encuserid does not decrypt to the user")
            phrase = self.rsa_decrypt(fields[b"encpassword"])
            if len(phrase) != 16 or any(chr(c) not in ALPHABET for c in phrase):
                raise ScriptError("pass phrase %r outside the alphabet" % phrase)
            self.passphrase = phrase
        elif word == "expect-login-plain":
            user, account, version = rest.split(" ")
            fields = self.login_fields(self.next_line(), user, account, version)
            if fields[b"encuserid"] or fields[b"encpassword"]:
                raise ScriptError("encrypted fields are not empty")
            self.passphrase = b""
        elif word == "secure":
            self.conn.switch_secure()
        elif word == "send":
            self.conn.send_bytes(rest.encode("utf-8") + b"\r\n")
        elif word == "send-frame":
            if not self.conn.secure:
                raise ScriptError("frames need secure mode")
            self.conn.sock.sendall(self.conn.seal(unescape(rest)))
        elif word == "send-split":
            cut, _, data = rest.partition(" ")
            data = unescape(data)
            cut = int(cut)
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
            deadline = self.deadline(int(rest))
            if self.conn.plain:
                raise ScriptError("expected silence, have %r" % self.conn.plain[:80])
            if self.conn.fill(deadline):
                raise ScriptError("expected silence, got %r" % (self.conn.plain + self.conn.raw)[:80])
        elif word == "expect-close":
            deadline = self.deadline(int(rest) if rest else None)
            while True:
                try:
                    if not self.conn.fill(deadline):
                        raise ScriptError("the client did not close within the time-out")
                except ScriptError:
                    if self.conn.closed_by_client:
                        return
                    raise
                self.conn.plain = b""
        elif word == "acks":
            if rest not in ("reply", "ignore", "keep"):
                raise ScriptError("unknown acks mode")
            self.acks = rest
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
            line = line.rstrip("\r\n")
            if line.strip() and not line.lstrip().startswith("#"):
                lines.append((number, line))
    return lines


def main():
    parser = argparse.ArgumentParser(description="Scripted game-server peer with login and encrypted session")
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
        if peer.conn:
            peer.conn.close()
        listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
