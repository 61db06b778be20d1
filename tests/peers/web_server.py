#!/usr/bin/python3
"""Scripted HTTPS web-API peer for loopback tests.

Makes a throw-away certificate authority and a server certificate for
127.0.0.1 and localhost, writes the authority to <dir>/ca.pem (and, with
--untrusted, serves a certificate from a second authority that is not
written anywhere), listens on 127.0.0.1 at an ephemeral port, prints
"port <n>" on standard output and answers each POST with the next reply of
the script. Every request is appended to <dir>/requests.jsonl as one JSON
object: path, method, content_type, accept, body (the raw text), and
signature ("ok" or "bad") when --key or --session is given.

With --session DIVISOR:MASK, a request whose header names a "method" (an
API request) is checked against its session key instead: the decimal texts
of (playerid // DIVISOR) ^ MASK and (playerid % DIVISOR) ^ MASK, then the
header's token, then its "no" in signed decimal. Other requests (the
account requests) are checked against --key.

The script is a JSON list; each entry is one reply:
  {"json": <value>}        200 with the value as the body
  {"text": "<raw>"}        200 with these bytes as the body
  {"status": <n>, ...}     that HTTP status with "json" or "text"
  {"drop": true}           close the connection without answering
When the script runs out, every further request gets an empty 200 reply.

The signature check is the peer's own: MD5 over the body member serialised
with sorted keys and no white space, followed by the key, in lower-case hex,
compared with header "req". It shares no code with the client.
"""

import argparse
import datetime
import hashlib
import json
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID
import ipaddress


def make_authority(name):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(subject).issuer_name(subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                         key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, key_cert_sign=True, crl_sign=True,
                                         encipher_only=False, decipher_only=False), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server_cert(ca_key, ca_cert):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")]))
            .issuer_name(ca_cert.subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([
                x509.DNSName("localhost"),
                x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def pem_cert(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def pem_key(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def signature_of(document, key):
    body = document.get("body") if isinstance(document, dict) else None
    text = json.dumps(body, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    return hashlib.md5(text.encode("utf-8") + key.encode("utf-8")).hexdigest()


def session_key(header, divisor, mask):
    player = int(header["playerid"])
    if str(player) != header["playerid"] or player < 0:
        raise ValueError("playerid is not unsigned decimal text")
    high = ((player // divisor) ^ mask) & 0xFFFFFFFF
    low = ((player % divisor) ^ mask) & 0xFFFFFFFF
    no = header["no"]
    if not isinstance(no, int) or isinstance(no, bool):
        raise ValueError("no is not an integer")
    return "%d%d%s%d" % (high, low, header["token"], no)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--key")
    parser.add_argument("--session")
    parser.add_argument("--untrusted", action="store_true")
    args = parser.parse_args()
    session = None
    if args.session is not None:
        divisor, mask = args.session.split(":")
        session = (int(divisor), int(mask))

    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    lock = threading.Lock()
    log_path = os.path.join(args.dir, "requests.jsonl")

    ca_key, ca_cert = make_authority("loopback test authority")
    with open(os.path.join(args.dir, "ca.pem"), "wb") as f:
        f.write(pem_cert(ca_cert))
    if args.untrusted:
        ca_key, ca_cert = make_authority("unknown authority")
    key, cert = make_server_cert(ca_key, ca_cert)
    cert_path = os.path.join(args.dir, "server.pem")
    key_path = os.path.join(args.dir, "server.key")
    with open(cert_path, "wb") as f:
        f.write(pem_cert(cert))
    with open(key_path, "wb") as f:
        f.write(pem_key(key))

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            raw = self.rfile.read(length)
            entry = {
                "path": self.path,
                "method": "POST",
                "content_type": self.headers.get("Content-Type"),
                "accept": self.headers.get("Accept"),
                "body": raw.decode("utf-8", errors="replace"),
            }
            if args.key is not None or session is not None:
                try:
                    document = json.loads(raw.decode("utf-8"))
                    header = document.get("header", {})
                    sent = header.get("req")
                    if session is not None and "method" in header:
                        key = session_key(header, *session)
                    else:
                        key = args.key
                    ok = key is not None and sent == signature_of(document, key)
                    entry["signature"] = "ok" if ok else "bad"
                except (ValueError, AttributeError, KeyError, TypeError):
                    entry["signature"] = "bad"
            with lock:
                with open(log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
                reply = script.pop(0) if script else {"text": ""}
            if reply.get("drop"):
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if "json" in reply:
                payload = json.dumps(reply["json"], ensure_ascii=False).encode("utf-8")
            else:
                payload = reply.get("text", "").encode("utf-8")
            self.send_response(reply.get("status", 200))
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
