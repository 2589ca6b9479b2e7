#!/usr/bin/env python3
"""Serves the web build's folder on 127.0.0.1 with the headers the game needs.

The game's loader and sound decoder are threads, which browsers allow only on a cross-origin isolated page: every
response carries Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp. Text and
wasm are sent gzip-compressed to clients that accept it (what a real host would do), so the page weight seen here
is the weight a player downloads.

    serve.py SITE_DIR [--port N]   (port 0: any free port; the address is printed either way)
"""
import argparse
import functools
import gzip
import http.server
import os
import sys

HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    "Cache-Control": "no-cache",
}
COMPRESSIBLE = {".html", ".js", ".wasm", ".json", ".txt", ".csb", ".fnt", ".plist", ".atlas", ".css", ".svg"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".json": "application/json"}
    _gzip_cache = {}

    def end_headers(self):
        for name, value in HEADERS.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("PENTAVO_SERVE_LOG"):
            super().log_message(fmt, *args)

    def send_head(self):
        path = self.translate_path(self.path)
        ext = os.path.splitext(path)[1]
        if (os.path.isfile(path) and ext in COMPRESSIBLE
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            stat = os.stat(path)
            key = (path, stat.st_mtime_ns, stat.st_size)
            body = self._gzip_cache.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), compresslevel=9, mtime=0)
                self._gzip_cache[key] = body
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            import io
            return io.BytesIO(body)
        return super().send_head()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=os.path.abspath(args.site))
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print("Pentavo web: http://127.0.0.1:%d/  (serving %s)" % (server.server_address[1], args.site), flush=True)
    print("headers on every response: " + "; ".join("%s: %s" % kv for kv in HEADERS.items()), flush=True)
    print("text and wasm gzip-compressed when the browser accepts it; Ctrl-C stops", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
