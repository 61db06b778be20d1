#!/usr/bin/python3
"""Plain HTTP peer for loopback tests: answers GET requests from a route table.

Listens on 127.0.0.1 at an ephemeral port and prints "port <n>". The routes
file is a JSON object from path to reply:
  {"status": <n>, "file": "<path>"}    that status with the file's bytes
  {"status": <n>, "text": "<text>"}    that status with the text
  {"status": <n>, "size": <n>}         that status with n bytes of 'x', sent
                                       without a length (chunked)
  "headers": {name: value}             extra reply headers
Unknown paths get 404. It shares no code with the client.
"""

import argparse
import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    args = parser.parse_args()
    with open(args.routes, encoding="utf-8") as f:
        routes = json.load(f)

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            route = routes.get(self.path)
            if route is None:
                route = {"status": 404, "text": "not here"}
            self.send_response(route.get("status", 200))
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            if "size" in route:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                left = route["size"]
                block = b"x" * 65536
                try:
                    while left > 0:
                        part = block[:min(left, len(block))]
                        self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                        left -= len(part)
                    self.wfile.write(b"0\r\n\r\n")
                except (BrokenPipeError, ConnectionResetError):
                    pass
                return
            if "file" in route:
                with open(route["file"], "rb") as f:
                    payload = f.read()
            else:
                payload = route.get("text", "").encode("utf-8")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
