#!/usr/bin/env python3
"""A small HTTP server for the update tests.

usage: update_server.py ROOT [LIFETIME_SECONDS]

Serves the files under ROOT on 127.0.0.1 at a free port and prints "PORT PID" on its first line.
Every request path is appended to ROOT/requests.log. A file NAME.delay beside a served file holds
the seconds to wait before answering it; a missing file answers 404. A file NAME.stall holding
"BYTES SECONDS" sends the first BYTES of the body, then waits SECONDS before the rest. A file
NAME.endless makes the answer have no length: the file's bytes are sent over and over, up to 64 MiB,
and the connection is closed. The server ends by itself after LIFETIME_SECONDS (default 300), so a
test that dies never leaves it running.
"""
import http.server
import os
import sys
import threading
import time

root = os.path.abspath(sys.argv[1])
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(path + "\n")
        local = os.path.normpath(os.path.join(root, path.lstrip("/")))
        if not local.startswith(root + os.sep) or not os.path.isfile(local):
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        delay_file = local + ".delay"
        if os.path.isfile(delay_file):
            with open(delay_file) as f:
                time.sleep(float(f.read().strip() or "0"))
        with open(local, "rb") as f:
            body = f.read()
        stall = (0, 0.0)
        if os.path.isfile(local + ".stall"):
            with open(local + ".stall") as f:
                bytes_, seconds = f.read().split()
                stall = (int(bytes_), float(seconds))
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if os.path.isfile(local + ".endless"):
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                sent = 0
                while body and sent < 64 << 20:
                    self.wfile.write(body)
                    sent += len(body)
                return
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if stall[1] > 0:
                self.wfile.write(body[:stall[0]])
                self.wfile.flush()
                time.sleep(stall[1])
                body = body[stall[0]:]
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], os.getpid(), flush=True)
threading.Timer(lifetime, server.shutdown).start()
server.serve_forever()
