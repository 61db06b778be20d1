#!/usr/bin/python3
"""Scripted binary-cache peer for loopback tests.

Binds five consecutive UDP ports on 127.0.0.1 (::1 with "ipv6": true), prints "port <base>" on standard
output, and answers the cache's packets from the port that received them until
it is killed. Every datagram received is logged as one JSON line to --log:
{"port": p, "type": t, "index": i or null, "ok": bool}.

--config names a JSON file with the shared constants and the behaviour:
  cipher_table   hex of the 256-byte cipher table
  digest_text    the 91-character digest text
  length_order   "big" or "little": byte order of the length in the packet key
  initial_table  the block cipher's 1042 initial words (18 P words, 4 x 256 S words)
  blobs          {key hex: data hex} stored before the first request
Behaviour (all optional):
  silent          never answer
  status          status of every reply (a negative number refuses the exchange)
  duplicate       send every reply twice
  wrong_id_first  before every reply, send the same reply with another request id
  stray_first     before every reply, send a refusal (status -9) from a port
                  outside the five and from another address on the first
                  port, which the client must not take for an answer
  bogus_ack_first before every acknowledgement, acknowledge chunk index 1000000
  get_reply_type  the type of the answer to a get request (default 7)
  skip_first      chunk indices not answered the first time they arrive
  answer          [count, total, chunk size] sent instead of the stored blob's
  data_length     data length field of every chunk-data reply
  data_bytes      number of data bytes actually put into chunk-data replies
  reply_bytes     payload bytes of every reply (a reply shorter than its type's)
  missing_status  status for a get of an unknown key (default -3)

The peer implements the packet format from its description; it shares no
code with the client.
"""

import argparse
import hashlib
import json
import socket
import struct
import select
import sys

HEADER = 48
MAX_PACKET = 1388
CHUNK = 1302
PAYLOAD = {0: 1, 1: 1, 2: 1, 3: 1, 4: 1340, 5: 4, 6: 16, 7: 12, 8: 24, 9: 1312, 10: 16, 11: 1}
MASK = 0xFFFFFFFF


class Cipher:
    """16-round Feistel cipher with overlapping S-boxes (box j starts at word 4 j)."""

    def __init__(self, initial, key):
        self.p = list(initial[:18])
        s = [0] * 1024
        for j in range(4):
            for k in range(256):
                s[4 * j + k] = initial[18 + 256 * j + k]
        self.s = s
        if key:
            n = 0
            for i in range(18):
                w = 0
                for _ in range(4):
                    w = (w << 8) | key[n]
                    n = (n + 1) % len(key)
                self.p[i] ^= w
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self.block(left, right)
            self.p[i], self.p[i + 1] = left, right
        for j in range(4):
            for k in range(128):
                left, right = self.block(left, right)
                self.s[4 * j + 2 * k] = left
                self.s[4 * j + 2 * k + 1] = right

    def f(self, x):
        s = self.s
        return ((((s[x >> 24] + s[4 + ((x >> 16) & 255)]) & MASK) ^ s[8 + ((x >> 8) & 255)]) ^ s[12 + (x & 255)])

    def block(self, left, right, decrypt=False):
        order = range(17, 1, -1) if decrypt else range(16)
        for i in order:
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        if decrypt:
            right ^= self.p[1]
            left ^= self.p[0]
        else:
            right ^= self.p[16]
            left ^= self.p[17]
        return left, right

    def run(self, data, start, end, decrypt=False):
        whole = start + (end - start) // 8 * 8
        for at in range(start, whole, 8):
            left, right = struct.unpack_from(">II", data, at)
            left, right = self.block(left, right, decrypt)
            struct.pack_into(">II", data, at, left, right)


class Codec:
    def __init__(self, config):
        self.table = bytes.fromhex(config["cipher_table"])
        self.text = config["digest_text"].encode("ascii")
        self.order = "<I" if config["length_order"] == "little" else ">I"
        self.initial = config["initial_table"]
        self.payload_cipher = Cipher(self.initial, self.table[:128])
        self.packet_ciphers = {}

    def packet_cipher(self, length):
        if length not in self.packet_ciphers:
            key = hashlib.md5(struct.pack(self.order, length) + self.table).digest()
            self.packet_ciphers[length] = Cipher(self.initial, key)
        return self.packet_ciphers[length]

    def seal(self, ptype, status, rid, payload, length=None):
        if length is None:
            length = HEADER + PAYLOAD.get(ptype, 0)
        data = bytearray(length)
        struct.pack_into(">IIi", data, 16, ptype, length, status)
        data[29] = 6
        data[30] = 3
        data[32:48] = rid
        body = payload[: length - HEADER]
        data[HEADER : HEADER + len(body)] = body
        self.payload_cipher.run(data, HEADER, length)
        data[0:16] = hashlib.md5(bytes(data[32:length]) + self.text).digest()
        self.packet_cipher(length).run(data, 0, length)
        return bytes(data)

    def open(self, datagram):
        """(type, status, id, payload) or None when the packet fails the check."""
        length = len(datagram)
        if length < HEADER or length > MAX_PACKET:
            return None
        data = bytearray(datagram)
        self.packet_cipher(length).run(data, 0, length, decrypt=True)
        if struct.unpack_from(">I", data, 20)[0] != length:
            return None
        if hashlib.md5(bytes(data[32:length]) + self.text).digest() != bytes(data[0:16]):
            return None
        self.payload_cipher.run(data, HEADER, length, decrypt=True)
        ptype, _, status = struct.unpack_from(">IIi", data, 16)
        return ptype, status, bytes(data[32:48]), bytes(data[HEADER:])


class Peer:
    def __init__(self, config, log):
        self.codec = Codec(config)
        self.behaviour = config
        self.log = log
        self.blobs = {bytes.fromhex(k): bytes.fromhex(v) for k, v in config.get("blobs", {}).items()}
        self.pending = {}
        self.seen = set()
        family, host = (socket.AF_INET6, "::1") if config.get("ipv6") else (socket.AF_INET, "127.0.0.1")
        self.sockets = bind_five(family, host)
        # Strangers: the same address on a port outside the five and, over
        # IPv4, another loopback address on the first of the five ports.
        self.strays = [socket.socket(family, socket.SOCK_DGRAM)]
        self.strays[0].bind((host, 0))
        if family == socket.AF_INET:
            other = socket.socket(family, socket.SOCK_DGRAM)
            other.bind(("127.0.0.2", self.sockets[0].getsockname()[1]))
            self.strays.append(other)

    def reply(self, sock, address, ptype, rid, payload):
        b = self.behaviour
        status = b.get("status", 0)
        length = None
        if "reply_bytes" in b:
            length = HEADER + b["reply_bytes"]
        packet = self.codec.seal(ptype, status, rid, payload, length)
        if b.get("wrong_id_first"):
            other = bytes(x ^ 0xFF for x in rid)
            sock.sendto(self.codec.seal(ptype, status, other, payload, length), address)
        if b.get("stray_first"):
            for stray in self.strays:
                stray.sendto(self.codec.seal(ptype, -9, rid, payload, length), address)
        for _ in range(2 if b.get("duplicate") else 1):
            sock.sendto(packet, address)

    def first_time_skipped(self, rid, ptype, index):
        mark = (rid, ptype, index)
        if index in self.behaviour.get("skip_first", []) and mark not in self.seen:
            self.seen.add(mark)
            return True
        return False

    def handle(self, sock, datagram, address):
        port = sock.getsockname()[1]
        opened = self.codec.open(datagram)
        entry = {"port": port, "type": None, "index": None, "ok": opened is not None}
        if opened is None:
            self.write(entry)
            return
        ptype, _, rid, payload = opened
        entry["type"] = ptype
        if ptype in (4, 8):
            entry["index"] = struct.unpack_from(">I", payload, 16)[0]
        self.write(entry)
        b = self.behaviour
        if b.get("silent"):
            return
        if ptype == 4:
            self.on_set(sock, address, rid, payload)
        elif ptype == 6:
            self.on_get(sock, address, rid, payload)
        elif ptype == 8:
            self.on_chunk_request(sock, address, rid, payload)

    def on_set(self, sock, address, rid, payload):
        key = payload[0:16]
        index, length, count, total, size = struct.unpack_from(">IIIII", payload, 16)
        if self.first_time_skipped(rid, 4, index):
            return
        chunks = self.pending.setdefault((rid, key), {})
        chunks[index] = payload[36 : 36 + length]
        if len(chunks) == count:
            self.blobs[key] = b"".join(chunks[i] for i in range(count))[:total]
        if self.behaviour.get("bogus_ack_first"):
            sock.sendto(self.codec.seal(5, 0, rid, struct.pack(">I", 1000000)), address)
        self.reply(sock, address, 5, rid, struct.pack(">I", index))

    def on_get(self, sock, address, rid, payload):
        key = payload[0:16]
        b = self.behaviour
        if key not in self.blobs and "answer" not in b:
            sock.sendto(self.codec.seal(7, b.get("missing_status", -3), rid, bytes(12)), address)
            return
        blob = self.blobs.get(key, b"")
        answer = b.get("answer", [(len(blob) + CHUNK - 1) // CHUNK, len(blob), CHUNK])
        self.reply(sock, address, b.get("get_reply_type", 7), rid, struct.pack(">III", *answer))

    def on_chunk_request(self, sock, address, rid, payload):
        key = payload[0:16]
        index, expected = struct.unpack_from(">II", payload, 16)
        if self.first_time_skipped(rid, 8, index):
            return
        blob = self.blobs.get(key, b"")
        size = self.behaviour.get("answer", [0, 0, CHUNK])[2] or CHUNK
        data = blob[index * size : index * size + expected]
        length = self.behaviour.get("data_length", len(data))
        data = data[: self.behaviour.get("data_bytes", len(data))]
        self.reply(sock, address, 9, rid, struct.pack(">II", index, length) + data)

    def write(self, entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def serve(self):
        while True:
            ready, _, _ = select.select(self.sockets, [], [])
            for sock in ready:
                datagram, address = sock.recvfrom(65536)
                self.handle(sock, datagram, address)


def bind_five(family, host):
    for _ in range(200):
        probe = socket.socket(family, socket.SOCK_DGRAM)
        probe.bind((host, 0))
        base = probe.getsockname()[1]
        if base + 4 > 65535:
            probe.close()
            continue
        sockets = [probe]
        try:
            for offset in range(1, 5):
                s = socket.socket(family, socket.SOCK_DGRAM)
                sockets.append(s)
                s.bind((host, base + offset))
            return sockets
        except OSError:
            for s in sockets:
                s.close()
    raise SystemExit("peer: no five free consecutive ports")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    with open(args.config) as f:
        config = json.load(f)
    with open(args.log, "w") as log:
        peer = Peer(config, log)
        print("port %d" % peer.sockets[0].getsockname()[1], flush=True)
        peer.serve()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
