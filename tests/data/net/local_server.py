#!/usr/bin/env python3
"""HTTP(S) server on 127.0.0.1 (or --host) for the network tests. Prints its port on the first
line.

  /echo        answers a JSON object with the method, content type and body of the request
  /stall       sends part of a body, then nothing
  /empty       an empty 200 answer
  /status/N    answers status N (also with a longer path: /status/N/anything)
  /flood/N     answers N MiB (also to a POST), written as the client reads; once the client
               stops reading, the number of bytes sent goes to "flood.sent" in --root
  /…/sendsupportrequest.php  answers a JSON object with the content type and the parts of a
               multipart form, in the order received, and keeps it as "received.json" in --root
  anything else is served from --root (also to a POST)
"""
import argparse
import email.parser
import functools
import http.server
import json
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def multipart(self, body):
        content_type = self.headers.get("Content-Type") or ""
        message = email.parser.BytesParser().parsebytes(
            b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
        parts = []
        for part in message.get_payload() if message.is_multipart() else []:
            payload = part.get_payload(decode=True) or b""
            parts.append({"name": part.get_param("name", header="content-disposition") or "",
                          "filename": part.get_filename() or "",
                          "disposition": part.get("Content-Disposition") or "",
                          "type": part.get("Content-Type") or "",
                          "body": payload.decode("utf-8", "replace")})
        return {"type": content_type, "parts": parts}

    def route(self):
        path = self.path.split("?", 1)[0]
        if path == "/echo":
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8") if length else ""
            reply = {"method": self.command, "type": self.headers.get("Content-Type") or "", "body": body,
                     "query": self.path.split("?", 1)[1] if "?" in self.path else ""}
            self.answer(200, json.dumps(reply).encode())
            return True
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(60)
            return True
        if path == "/empty":
            self.answer(200, b"")
            return True
        if path.startswith("/flood/"):
            self.read_body()
            total = int(path[len("/flood/"):].split("/")[0]) * 1024 * 1024
            chunk = b"x" * 65536
            sent = 0
            try:
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(total))
                self.end_headers()
                while sent < total:
                    self.wfile.write(chunk)
                    sent += len(chunk)
                self.wfile.flush()
            except (OSError, ValueError):
                pass
            with open(os.path.join(self.directory, "flood.sent"), "w") as record:
                record.write(str(sent))
            self.close_connection = True
            return True
        if path.startswith("/status/"):
            self.read_body()
            self.answer(int(path[len("/status/"):].split("/")[0]), b"{}")
            return True
        if path.endswith("/sendsupportrequest.php"):
            reply = json.dumps(self.multipart(self.read_body())).encode()
            with open(os.path.join(self.directory, "received.json"), "wb") as record:
                record.write(reply)
            self.answer(200, reply)
            return True
        return False

    def do_GET(self):
        if not self.route():
            super().do_GET()

    def do_POST(self):
        # A canned answer: the file of that path under the root.
        if not self.route():
            length = int(self.headers.get("Content-Length") or 0)
            self.rfile.read(length)
            super().do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.root)
    server = http.server.ThreadingHTTPServer((options.host, 0), handler)
    server.daemon_threads = True
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        # The handshake happens in the connection's own thread: a client that gives up on the
        # certificate must not hold up the next one.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
