#!/usr/bin/python3
"""Scripted HTTPS web-API peer for loopback tests.

Makes a throw-away certificate authority and a server certificate for
127.0.0.1 and localhost, writes the authority to <dir>/ca.pem, listens on
127.0.0.1 at an ephemeral port, prints "port <n>" on standard output and
answers each request it accepts with the next reply of the script. It
shares no code with the client.

What it refuses, as the web service does, without using up a script reply:
  - a path that is no endpoint ("/main/app", "/main/newgame", "/main/login",
    "/main/loginvosk", "/main/getmcode", "/main/usemcode", after --base when
    given): HTTP 404 with a text body;
  - a document that is not JSON, or whose member sets or JSON types are not
    those of its envelope: the top level exactly "body" and "header"; an
    account request's header exactly "no" (integer), "platform" (text, equal
    to --platform) and "req" (32 lower-case hex digits); an API request's
    header exactly "method", "no", "playerid" (unsigned decimal text),
    "req" and "token" (texts); the account bodies member by member, and
    the bodies of the shop methods (getShopList: none; orderShopItem:
    sku_id, a positive integer; purchaseHCShop: sku_id and check, 0 or 1;
    checkShopOrder: payment_id, a non-empty text);
  - a signature that is not MD5 over the raw posted bytes of the "body"
    member followed by the key (--key for the account requests; with
    --session DIVISOR:MASK the session key for API requests, else --key):
    the decimal texts of (playerid // DIVISOR) ^ MASK and
    (playerid % DIVISOR) ^ MASK, the header's token, its "no";
  - a "no" other than the one the last accepted reply handed out (0 at the
    start, or --first-no): a stale or repeated number;
  - an API request whose player id or token is not the session the last
    login reply handed out (no check before any login reply).
Each refusal is a reply with header status 1 and body code and message:
  101 bad signature, 102 stale or repeated sequence number, 103 malformed
  request, 104 unknown platform, 105 unknown session.

Pages for a browser (--pages FILE, a JSON object from a request path, the
query included, to a page): a GET of such a path is answered with the page's
"status" (200 when absent), "headers" (an object) and "text"; any other GET
with 404. Every GET is appended to <dir>/pages.jsonl as {"path": ...}.

Every request is appended to <dir>/requests.jsonl as one JSON object: path,
method, content_type, accept, body (the raw text), verdict ("accepted" or
the refusal's reason) and signature ("ok" or "bad"). Other happenings go to
<dir>/events.jsonl (see "silent_ms").

The script is a JSON list; each entry is one reply:
  {"json": <value>}        200 with the value as the body
  {"text": "<raw>"}        200 with these bytes as the body
  {"status": <n>, ...}     that HTTP status with "json" or "text"
  {"drop": true}           close the connection without answering
  {"maintenance": <value>, "code": <n>}
                           header status 2; body code and a message that is
                           the value as JSON text (a text value is sent as
                           it is)
  {"large": <n>, "no": <n>, "chunked": <bool>}
                           an accepted reply of at least n bytes of JSON,
                           chunked (no length) when asked
  {"silent_ms": <n>}       read the request and say nothing for n ms, then
                           close; events.jsonl gets {"silent": "client"}
                           when the client hung up first, else
                           {"silent": "peer"}
  "delay_ms": <n>          (with any entry) wait this long before answering
  "for": "<name>"          (with any entry) answer only a request of that name:
                           the API method, or the account endpoint's last
                           path part ("login"); a request takes the first
                           entry that names it, else the first that names
                           nothing
  "with": {<member>: <v>}  (with "for") only when the request body holds
                           these members with these values
  "repeat": true           (with "for") the entry stays for every later
                           request it answers, for requests the program
                           sends as often as its own timers decide
When the script runs out, every further request gets an empty 200 reply.
In a "json" or "text" reply, "{origin}" stands for the peer's own
"https://127.0.0.1:<port>" (for addresses that lead back to its pages).
A reply of header status 0 sets the next expected "no" (its header "no",
0 when absent); other replies leave it.

Faults of the connection:
  --untrusted        the certificate comes from a second authority that is
                     written nowhere
  --cert-host NAME   the certificate names only NAME
  --expired          the certificate expired yesterday
  --listen-on FILE   bind and print the port, but refuse connections until
                     FILE exists; then listen and write FILE.listening
"""

import argparse
import datetime
import hashlib
import ipaddress
import json
import os
import select
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

ENDPOINTS = ("/main/app", "/main/newgame", "/main/loginvosk", "/main/login", "/main/getmcode",
             "/main/usemcode")
LOGIN_ENDPOINTS = ("/main/login", "/main/loginvosk")


class Refusal(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def make_authority(name):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(subject).issuer_name(subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=10))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                         key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, key_cert_sign=True, crl_sign=True,
                                         encipher_only=False, decipher_only=False), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server_cert(ca_key, ca_cert, host=None, expired=False):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    if host is None:
        names = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
        common = "localhost"
    else:
        names = [x509.DNSName(host)]
        common = host
    if expired:
        start, end = now - datetime.timedelta(days=5), now - datetime.timedelta(days=1)
    else:
        start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=2)
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common)]))
            .issuer_name(ca_cert.subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(start)
            .not_valid_after(end)
            .add_extension(x509.SubjectAlternativeName(names), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def pem_cert(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def pem_key(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def skip_space(text, at):
    while at < len(text) and text[at] in " \t\r\n":
        at += 1
    return at


def top_level_members(text):
    """The members of the top-level object as (key, value, raw text of the value), in order."""
    decoder = json.JSONDecoder()
    at = skip_space(text, 0)
    if at >= len(text) or text[at] != "{":
        raise Refusal(103, "the document is no object")
    at = skip_space(text, at + 1)
    members = []
    if at < len(text) and text[at] == "}":
        return members, skip_space(text, at + 1)
    while True:
        key, at = decoder.raw_decode(text, at)
        if not isinstance(key, str):
            raise Refusal(103, "a member name is no text")
        at = skip_space(text, at)
        if at >= len(text) or text[at] != ":":
            raise Refusal(103, "no colon after a member name")
        at = skip_space(text, at + 1)
        start = at
        value, at = decoder.raw_decode(text, at)
        members.append((key, value, text[start:at]))
        at = skip_space(text, at)
        if at < len(text) and text[at] == ",":
            at = skip_space(text, at + 1)
            continue
        if at < len(text) and text[at] == "}":
            return members, skip_space(text, at + 1)
        raise Refusal(103, "the document does not end its object")


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_unsigned_text(value):
    return isinstance(value, str) and value.isdigit() and value.isascii() \
        and (value == "0" or not value.startswith("0")) and int(value) <= 0xFFFFFFFF


def is_digest(value):
    return isinstance(value, str) and len(value) == 32 and all(c in "0123456789abcdef" for c in value)


def expect_members(what, value, required, optional=None):
    optional = optional or {}
    if not isinstance(value, dict):
        raise Refusal(103, "%s is no object" % what)
    names = set(value)
    missing = [name for name in required if name not in names]
    unknown = [name for name in names if name not in required and name not in optional]
    if missing or unknown:
        raise Refusal(103, "%s members: missing %s, unknown %s" % (what, sorted(missing), sorted(unknown)))
    for name, check in list(required.items()) + list(optional.items()):
        if name in value and not check(value[name]):
            raise Refusal(103, "%s member %s has the wrong type" % (what, name))


def text(value):
    return isinstance(value, str)


ACCOUNT_BODIES = {
    "/main/newgame": ({}, {}),
    "/main/login": ({"osfamily": text, "machineid": text, "version": text,
                     "aid": lambda v: is_int(v) and 0 <= v <= 0xFFFFFFFF, "scode": text}, {}),
    "/main/loginvosk": ({"osfamily": text, "machineid": text, "version": text,
                         "aid": lambda v: (is_int(v) and 0 <= v <= 0xFFFFFFFF) or v == "",
                         "scode": text, "token": text}, {"force": is_int}),
    "/main/getmcode": ({"aid": is_unsigned_text, "scode": text}, {}),
    "/main/usemcode": ({"mcode": text}, {}),
}

# The bodies of the shop's API methods, member by member: an order and a purchase name one item by a
# positive id, a purchase asks for the confirmation (check 1) or buys (check 0), a status query names
# the order's payment id. Other methods' bodies are not checked.
API_BODIES = {
    "getShopList": ({}, {}),
    "orderShopItem": ({"sku_id": lambda v: is_int(v) and v > 0}, {}),
    "purchaseHCShop": ({"sku_id": lambda v: is_int(v) and v > 0, "check": lambda v: is_int(v) and v in (0, 1)}, {}),
    "checkShopOrder": ({"payment_id": lambda v: text(v) and v != ""}, {}),
}


def session_key(header, divisor, mask):
    player = int(header["playerid"])
    high = ((player // divisor) ^ mask) & 0xFFFFFFFF
    low = ((player % divisor) ^ mask) & 0xFFFFFFFF
    return "%d%d%s%d" % (high, low, header["token"], header["no"])


def reply_number(reply):
    """The "no" an accepted reply hands out, or None when the reply is no accepted one."""
    if "large" in reply:
        return reply.get("no", 0)
    document = reply.get("json")
    if reply.get("status", 200) != 200 or not isinstance(document, dict):
        return None
    header = document.get("header")
    if not isinstance(header, dict):
        return None
    status = header.get("status")
    if not (is_int(status) or isinstance(status, float)) or int(status) != 0:
        return None
    no = header.get("no")
    if no is None:
        return 0
    if is_int(no) or isinstance(no, float):
        return int(no)
    return None


def request_name(endpoint, raw):
    """What a "for" entry names of an accepted request, and the request's body."""
    try:
        document = json.loads(raw.decode("utf-8"))
    except ValueError:
        return None, {}
    body = document.get("body") if isinstance(document, dict) else None
    body = body if isinstance(body, dict) else {}
    if endpoint == "/main/app":
        header = document.get("header") if isinstance(document, dict) else None
        return (header.get("method") if isinstance(header, dict) else None), body
    return endpoint.rsplit("/", 1)[-1], body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--key")
    parser.add_argument("--session")
    parser.add_argument("--platform", default="pc")
    parser.add_argument("--base")
    parser.add_argument("--first-no", type=int, default=0)
    parser.add_argument("--untrusted", action="store_true")
    parser.add_argument("--cert-host")
    parser.add_argument("--expired", action="store_true")
    parser.add_argument("--listen-on")
    parser.add_argument("--pages")
    args = parser.parse_args()
    pages = {}
    if args.pages is not None:
        with open(args.pages, encoding="utf-8") as f:
            pages = json.load(f)
    session_constants = None
    if args.session is not None:
        divisor, mask = args.session.split(":")
        session_constants = (int(divisor), int(mask))

    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    lock = threading.Lock()
    state = {"expected": args.first_no, "session": None}
    log_path = os.path.join(args.dir, "requests.jsonl")
    pages_path = os.path.join(args.dir, "pages.jsonl")
    events_path = os.path.join(args.dir, "events.jsonl")

    ca_key, ca_cert = make_authority("loopback test authority")
    with open(os.path.join(args.dir, "ca.pem"), "wb") as f:
        f.write(pem_cert(ca_cert))
    if args.untrusted:
        ca_key, ca_cert = make_authority("unknown authority")
    key, cert = make_server_cert(ca_key, ca_cert, args.cert_host, args.expired)
    cert_path = os.path.join(args.dir, "server.pem")
    key_path = os.path.join(args.dir, "server.key")
    with open(cert_path, "wb") as f:
        f.write(pem_cert(cert))
    with open(key_path, "wb") as f:
        f.write(pem_key(key))

    def log_event(entry):
        with lock:
            with open(events_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

    def take_reply(endpoint, raw):
        name, body = request_name(endpoint, raw)
        for at, entry in enumerate(script):
            if "for" in entry and entry["for"] == name and all(
                    body.get(k) == v for k, v in entry.get("with", {}).items()):
                return entry if entry.get("repeat") else script.pop(at)
        for at, entry in enumerate(script):
            if "for" not in entry:
                return script.pop(at)
        return {"text": ""}

    def endpoint_of(path):
        if args.base is not None:
            rest = path[len(args.base):] if path.startswith(args.base) else None
            return rest if rest in ENDPOINTS else None
        for name in ENDPOINTS:
            if path.endswith(name):
                return name
        return None

    def check(endpoint, raw):
        """The refusal of a request, or None; also the signature verdict."""
        try:
            posted = raw.decode("utf-8")
        except UnicodeDecodeError:
            raise Refusal(103, "the document is no UTF-8")
        try:
            members, end = top_level_members(posted)
        except ValueError:
            raise Refusal(103, "the document is no JSON")
        if end != len(posted):
            raise Refusal(103, "bytes after the document")
        names = [name for name, _, _ in members]
        if sorted(names) != ["body", "header"]:
            raise Refusal(103, "top-level members %s" % names)
        values = {name: (value, raw_text) for name, value, raw_text in members}
        body, body_text = values["body"]
        header, _ = values["header"]
        if not isinstance(body, dict):
            raise Refusal(103, "the body is no object")
        if endpoint == "/main/app":
            expect_members("header", header, {"method": text, "no": is_int, "playerid": is_unsigned_text,
                                              "req": is_digest, "token": text})
            key = session_key(header, *session_constants) if session_constants else args.key
            if header["method"] in API_BODIES:
                required, optional = API_BODIES[header["method"]]
                expect_members("body", body, required, optional)
        else:
            expect_members("header", header, {"no": is_int, "platform": text, "req": is_digest})
            if header["platform"] != args.platform:
                raise Refusal(104, "unknown platform")
            required, optional = ACCOUNT_BODIES[endpoint]
            expect_members("body", body, required, optional)
            key = args.key
        if key is None or hashlib.md5(body_text.encode("utf-8") + key.encode("utf-8")).hexdigest() \
                != header["req"]:
            raise Refusal(101, "bad signature")
        if header["no"] != state["expected"]:
            raise Refusal(102, "stale or repeated sequence number")
        if endpoint == "/main/app" and state["session"] is not None \
                and (header["playerid"], header["token"]) != state["session"]:
            raise Refusal(105, "unknown session")

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def send(self, status, payload, chunked=False):
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                try:
                    for at in range(0, len(payload), 65536):
                        part = payload[at:at + 65536]
                        self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                    self.wfile.write(b"0\r\n\r\n")
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass
                return
            self.send_whole(payload)

        # The length, the end of the headers and the payload; a client gone meanwhile is no fault.
        def send_whole(self, payload):
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            try:
                self.wfile.write(payload)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def do_GET(self):
            with lock:
                with open(pages_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps({"path": self.path}) + "\n")
            page = pages.get(self.path)
            if page is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            payload = page.get("text", "").encode("utf-8")
            self.send_response(page.get("status", 200))
            for name, value in page.get("headers", {}).items():
                self.send_header(name, value)
            self.send_whole(payload)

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
            endpoint = endpoint_of(self.path)
            refusal = None
            reply = None
            with lock:
                if endpoint is None:
                    entry["verdict"] = "no such endpoint"
                else:
                    try:
                        check(endpoint, raw)
                    except Refusal as refused:
                        refusal = refused
                    except (KeyError, TypeError, ValueError, AttributeError) as error:
                        refusal = Refusal(103, "malformed request: %s" % error)
                    entry["verdict"] = "accepted" if refusal is None else refusal.message
                    entry["signature"] = "bad" if refusal is not None and refusal.code == 101 else "ok"
                    if refusal is None:
                        reply = take_reply(endpoint, raw)
                        number = reply_number(reply)
                        if number is not None:
                            state["expected"] = number
                            document = reply.get("json", {})
                            body = document.get("body") if isinstance(document, dict) else None
                            if endpoint in LOGIN_ENDPOINTS and isinstance(body, dict) \
                                    and isinstance(body.get("pid"), str) \
                                    and isinstance(body.get("transaction_id"), str):
                                state["session"] = (body["pid"], body["transaction_id"])
                with open(log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            if endpoint is None:
                self.send(404, b"not found")
                return
            if refusal is not None:
                document = {"header": {"status": 1}, "body": {"code": refusal.code, "message": refusal.message}}
                self.send(200, json.dumps(document).encode("utf-8"))
                return
            if reply.get("delay_ms"):
                time.sleep(reply["delay_ms"] / 1000.0)
            if reply.get("drop"):
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if "silent_ms" in reply:
                self.close_connection = True
                ended_by = "peer"
                deadline = time.monotonic() + reply["silent_ms"] / 1000.0
                while time.monotonic() < deadline:
                    readable, _, _ = select.select([self.connection], [], [], 0.05)
                    if readable:
                        try:
                            if not self.connection.recv(1):
                                ended_by = "client"
                                break
                        except (ssl.SSLError, OSError):
                            ended_by = "client"
                            break
                log_event({"silent": ended_by})
                return
            if "maintenance" in reply:
                notice = reply["maintenance"]
                message = notice if isinstance(notice, str) else json.dumps(notice, ensure_ascii=False)
                document = {"header": {"status": 2}, "body": {"code": reply.get("code", 0), "message": message}}
                self.send(200, json.dumps(document, ensure_ascii=False).encode("utf-8"))
                return
            if "large" in reply:
                document = {"header": {"status": 0, "no": reply.get("no", 0)},
                            "body": {"code": 0, "pad": "x" * reply["large"]}}
                self.send(200, json.dumps(document).encode("utf-8"), reply.get("chunked", False))
                return
            if "json" in reply:
                payload = json.dumps(reply["json"], ensure_ascii=False).encode("utf-8")
            else:
                payload = reply.get("text", "").encode("utf-8")
            payload = payload.replace(b"{origin}", b"https://127.0.0.1:%d" % self.server.server_address[1])
            self.send(reply.get("status", 200), payload)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.daemon_threads = True
    server.server_bind()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    if args.listen_on is None:
        server.server_activate()
    print("port %d" % server.server_address[1], flush=True)
    if args.listen_on is not None:
        # Bound but not listening: a connection attempt is refused.
        while not os.path.exists(args.listen_on):
            time.sleep(0.01)
        server.server_activate()
        with open(args.listen_on + ".listening", "w") as f:
            f.write("listening\n")
    server.socket = context.wrap_socket(server.socket, server_side=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
