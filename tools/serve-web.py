#!/usr/bin/env python3
"""Serves the browser version of VEMU on this machine only.

    serve-web.py PORT [FOLDER]

FOLDER defaults to build/web/site. The page runs the intro on a thread of its own, which needs
shared memory, which a browser only allows a cross-origin isolated page: so every response
carries Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy. Port 0 picks a free port.
The address is printed on the first line of standard output once the server listens.
"""

import functools
import http.server
import os
import sys

HOST = "127.0.0.1"
ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    # The page, its script and its module are one build: never mix two.
    "Cache-Control": "no-cache",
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


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        for name, value in ISOLATION_HEADERS.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, format, *args):
        # Only failures: a played intro fetches a handful of files, nothing worth a line each.
        if len(args) > 1 and str(args[1]).startswith(("4", "5")):
            super().log_message(format, *args)


def main():
    if len(sys.argv) not in (2, 3) or not sys.argv[1].isdigit():
        print("usage: serve-web.py PORT [FOLDER]", file=sys.stderr)
        return 2
    port = int(sys.argv[1])
    root = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "..", "build", "web", "site")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"serve-web.py: no index.html in {folder}: build the web version first",
              file=sys.stderr)
        return 1
    handler = functools.partial(IsolatedHandler, directory=folder)
    with http.server.ThreadingHTTPServer((HOST, port), handler) as server:
        print(f"http://{HOST}:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
