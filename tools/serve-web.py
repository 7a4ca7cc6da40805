#!/usr/bin/env python3
"""Serves the browser version of VEMU on this machine only.

    serve-web.py [--isolated] PORT [FOLDER]

FOLDER defaults to build/web/site. The page needs nothing of its server but its files: any
static server plays it. This one serves them with the right types and without caching, so that
a rebuilt page never mixes with an old module. With --isolated every response also carries
Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy, which make the page cross-origin
isolated, as some hosts do; the page plays the same there. Port 0 picks a free port. The
address is printed on the first line of standard output once the server listens.
"""

import functools
import http.server
import os
import sys

HOST = "127.0.0.1"
# The page, its script and its module are one build: never mix two.
HEADERS = {"Cache-Control": "no-cache"}
ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}
TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    headers_sent = HEADERS

    def end_headers(self):
        for name, value in self.headers_sent.items():
            self.send_header(name, value)
        super().end_headers()


class IsolatedHandler(Handler):
    headers_sent = {**HEADERS, **ISOLATION_HEADERS}

    def log_message(self, format, *args):
        # Only failures: a played intro fetches a handful of files, nothing worth a line each.
        if len(args) > 1 and str(args[1]).startswith(("4", "5")):
            super().log_message(format, *args)


def main():
    args = sys.argv[1:]
    isolated = bool(args) and args[0] == "--isolated"
    if isolated:
        args = args[1:]
    if len(args) not in (1, 2) or not args[0].isdigit():
        print("usage: serve-web.py [--isolated] PORT [FOLDER]", file=sys.stderr)
        return 2
    port = int(args[0])
    root = os.path.dirname(os.path.abspath(__file__))
    folder = args[1] if len(args) == 2 else os.path.join(root, "..", "build", "web", "site")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"serve-web.py: no index.html in {folder}: build the web version first",
              file=sys.stderr)
        return 1
    handler = functools.partial(IsolatedHandler if isolated else Handler, directory=folder)
    with http.server.ThreadingHTTPServer((HOST, port), handler) as server:
        print(f"http://{HOST}:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
