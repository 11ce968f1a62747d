#!/usr/bin/env python3
"""The demo's remote stores: serves one folder over https on loopback and counts what it sends.

After every answer it rewrites the statistics file, a JSON object with "files" and "bytes": the
game files sent in full (the manifest is not counted: the startpad asks for it on every start).
"""
import argparse
import http.server
import json
import os
import ssl
import threading


class Counter:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.files = 0
        self.bytes = 0
        self.requests = 0
        self.save()

    def add(self, counted, size):
        with self.lock:
            self.requests += 1
            if counted:
                self.files += 1
                self.bytes += size
            self.save()

    def save(self):
        temporary = self.path + ".tmp"
        with open(temporary, "w") as f:
            json.dump({"files": self.files, "bytes": self.bytes, "requests": self.requests}, f)
        os.replace(temporary, self.path)


def handler_for(root, counter):
    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def do_GET(self):
            path = self.translate_path(self.path)
            if not os.path.isfile(path):
                self.send_error(404, "Not Found")
                counter.add(False, 0)
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            counter.add(not self.path.startswith("/manifest.json"), len(data))

        def log_message(self, format, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, required=True,
                        help="the port to take when it is free; otherwise any free one")
    parser.add_argument("--port-file", required=True, help="where the port taken is written")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--stats", required=True)
    args = parser.parse_args()

    counter = Counter(args.stats)
    handler = handler_for(os.path.abspath(args.root), counter)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
