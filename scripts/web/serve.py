#!/usr/bin/env python3
"""Serves the browser build (build/web) over HTTP with Python's standard library.

Only this machine can reach it unless --host says otherwise: serving on the network, for
example to play on a phone, is the user's choice (--host 0.0.0.0). Files go out gzip-compressed
when the browser accepts it, with the right types for .wasm and .mjs, and are never cached, so
a rebuild shows at the next reload.

Usage: serve.py [--host ADDRESS] [--port N] [--mount /PREFIX=FOLDER ...] FOLDER
"""
import argparse
import gzip
import http.server
import os
import socket
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".script": "text/plain; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
}


class Site:
    """The folders served and a cache of compressed files (by path and modification time)."""

    def __init__(self, root, mounts=None):
        self.root = os.path.abspath(root)
        self.mounts = {prefix.rstrip("/") + "/": os.path.abspath(folder) for prefix, folder in (mounts or {}).items()}
        self.compressed = {}
        self.lock = threading.Lock()
        self.stopped = False
        self.connections = set()  # the open connections, so that stopping can cut them

    def resolve(self, url_path):
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        base, rest = self.root, path
        for prefix, folder in self.mounts.items():
            if path.startswith(prefix):
                base, rest = folder, path[len(prefix) - 1:]
        if rest.endswith("/"):
            rest += "index.html"
        full = os.path.abspath(os.path.join(base, rest.lstrip("/")))
        if full != base and not full.startswith(base + os.sep):
            return None
        return full if os.path.isfile(full) else None

    def gzipped(self, full):
        stamp = os.stat(full).st_mtime_ns
        with self.lock:
            hit = self.compressed.get(full)
            if hit and hit[0] == stamp:
                return hit[1]
        with open(full, "rb") as f:
            data = gzip.compress(f.read(), compresslevel=6)
        with self.lock:
            self.compressed[full] = (stamp, data)
        return data


def make_handler(site, quiet):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            super().setup()
            with site.lock:
                site.connections.add(self.connection)

        def finish(self):
            with site.lock:
                site.connections.discard(self.connection)
            super().finish()

        def do_HEAD(self):
            self.respond(body=False)

        def do_GET(self):
            self.respond(body=True)

        def respond(self, body):
            if site.stopped:
                # A stopped server lets go of the connections it still holds (as if gone).
                self.close_connection = True
                self.send_error(503, "the server has stopped")
                return
            full = site.resolve(self.path)
            if full is None:
                message = b"not found\n"
                self.send_response(404)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(message)))
                self.end_headers()
                if body:
                    self.wfile.write(message)
                return
            kind = TYPES.get(os.path.splitext(full)[1], "application/octet-stream")
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                data = site.gzipped(full)
                encoding = "gzip"
            else:
                with open(full, "rb") as f:
                    data = f.read()
                encoding = None
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            if body:
                self.wfile.write(data)

        def log_message(self, fmt, *args):
            if not quiet:
                sys.stderr.write("serve: " + (fmt % args) + "\n")

    return Handler


def make_server(root, host="127.0.0.1", port=8080, mounts=None, quiet=False):
    site = Site(root, mounts)
    # Compressed once now, so that no visitor (the first included) waits while 15 MB of
    # content is compressed for them.
    for folder, _, files in os.walk(site.root):
        for name in files:
            site.gzipped(os.path.join(folder, name))
    server = http.server.ThreadingHTTPServer((host, port), make_handler(site, quiet))
    server.daemon_threads = True
    server.site = site
    return server


def stop(server):
    """Stops serving and cuts the connections browsers keep open, as a server that is gone."""
    server.site.stopped = True
    server.shutdown()
    server.server_close()
    with server.site.lock:
        for connection in list(server.site.connections):
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser(description="Serve the browser build of wildscope.")
    parser.add_argument("folder", help="the built page, for example build/web")
    parser.add_argument("--host", default="127.0.0.1",
                        help="address to listen on (default 127.0.0.1: this machine only; 0.0.0.0 for the network)")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--mount", action="append", default=[], metavar="/PREFIX=FOLDER",
                        help="also serve FOLDER under /PREFIX/")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        sys.exit(f"serve: {args.folder}/index.html is missing; run make web first")
    mounts = {}
    for m in args.mount:
        prefix, sep, folder = m.partition("=")
        if not sep or not prefix.startswith("/"):
            sys.exit(f"serve: --mount {m}: expected /PREFIX=FOLDER")
        mounts[prefix] = folder
    try:
        server = make_server(args.folder, args.host, args.port, mounts)
    except OSError as e:
        sys.exit(f"serve: cannot listen on {args.host}:{args.port}: {e.strerror}")
    shown = "localhost" if args.host in ("127.0.0.1", "::1", "localhost") else args.host
    print(f"serve: wildscope at http://{shown}:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
