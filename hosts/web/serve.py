#!/usr/bin/env python3
"""Serves the web build's folder with the headers the game needs.

The game's loader and sound decoder are threads, which browsers allow only on a cross-origin isolated page: every
response carries Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp (the page's
service worker adds them too, so any static server works from the second load on). Text and wasm are sent
gzip-compressed to clients that accept it (what a real host would do), so the page weight seen here is the weight a
player downloads; a file the build gave a Brotli copy (NAME.br, precompress.py) goes as that copy to a browser
that accepts Brotli. Every response has a validator (ETag, Last-Modified), so a browser that asks again whether its
copy is current gets a 304 and no body.

    serve.py SITE_DIR [--port N]            on 127.0.0.1 (port 0: any free port; the address is printed either way)
    serve.py SITE_DIR --lan [--port N]      on every address of this machine, over HTTPS with a certificate made
                                            here (openssl) and kept in LAN_DIR (default: SITE_DIR/../lan), so that
                                            a phone on the same network can play
"""
import argparse
import email.utils
import functools
import gzip
import hashlib
import http.server
import io
import ipaddress
import os
import socket
import ssl
import subprocess
import sys
import threading

HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    "Cache-Control": "no-cache",
}
COUNT_LOCK = threading.Lock()
COMPRESSIBLE = {".html", ".js", ".wasm", ".json", ".txt", ".csb", ".fnt", ".plist", ".atlas", ".css", ".svg",
                ".webmanifest"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".json": "application/json",
                      ".webmanifest": "application/manifest+json"}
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
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if self.path.split("?")[0].endswith("/") and os.path.isfile(index):
                path = index
            else:
                return super().send_head()
        if not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        compressible = os.path.splitext(path)[1] in COMPRESSIBLE
        # The build's Brotli copy (precompress.py) when it is of this very file; else gzip made here.
        copy = path + ".br"
        brotli = (compressible and "br" in accepted and os.path.isfile(copy)
                  and os.stat(copy).st_mtime_ns == stat.st_mtime_ns)
        gzipped = compressible and not brotli and "gzip" in accepted
        coding = "br" if brotli else "gzip" if gzipped else None
        tag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, {"br": "-br", "gzip": "-gz"}.get(coding, ""))
        if self.headers.get("If-None-Match") in (tag, "W/" + tag):
            self.send_response(304)
            self.send_header("ETag", tag)
            self.end_headers()
            self.count(304, 0)
            return None
        if brotli:
            with open(copy, "rb") as f:
                body = f.read()
        elif gzipped:
            key = (path, stat.st_mtime_ns, stat.st_size)
            body = self._gzip_cache.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), compresslevel=9, mtime=0)
                self._gzip_cache[key] = body
        else:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if coding:
            self.send_header("Content-Encoding", coding)
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.end_headers()
        self.count(200, len(body))
        return io.BytesIO(body)

    def count(self, status, size):
        # PENTAVO_SERVE_COUNT=1: a line per response with the bytes of its body (the start-up benchmark's weighing).
        if os.environ.get("PENTAVO_SERVE_COUNT"):
            # One write under a lock: the handlers are threads, and print's separate newline let two lines merge.
            with COUNT_LOCK:
                sys.stderr.write("served %d %s %d\n" % (status, self.path, size))
                sys.stderr.flush()


def machine_addresses():
    """This machine's IPv4 addresses other than loopback: the ones a phone on the same network can reach."""
    found = []
    try:
        out = subprocess.run(["hostname", "-I"], capture_output=True, text=True, check=False).stdout.split()
        found = [a for a in out if ":" not in a]
    except OSError:
        pass
    if not found:
        # The address of the interface a packet to another network would leave by (nothing is sent).
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            try:
                probe.connect(("192.0.2.1", 9))
                found = [probe.getsockname()[0]]
            except OSError:
                pass
    return [a for a in found if not ipaddress.ip_address(a).is_loopback]


def lan_certificate(lan_dir, addresses):
    """A self-signed certificate for these addresses, made once per set of addresses with Debian's openssl. The key
    stays in lan_dir (the build folder, never the source tree), readable by its owner only, with no password: it
    protects nothing but this test server."""
    os.makedirs(lan_dir, exist_ok=True)
    cert, key = os.path.join(lan_dir, "cert.pem"), os.path.join(lan_dir, "key.pem")
    names = ["IP:127.0.0.1", "DNS:localhost"] + ["IP:" + a for a in addresses]
    stamp = os.path.join(lan_dir, "names.txt")
    wanted = ",".join(names)
    if os.path.exists(cert) and os.path.exists(key) and os.path.exists(stamp) and open(stamp).read() == wanted:
        return cert, key
    old_umask = os.umask(0o077)
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "30",
                        "-keyout", key, "-out", cert, "-subj", "/CN=Pentavo on this network",
                        "-addext", "subjectAltName=" + wanted], check=True, capture_output=True)
    finally:
        os.umask(old_umask)
    with open(stamp, "w") as f:
        f.write(wanted)
    return cert, key


def fingerprint(cert):
    out = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"],
                         capture_output=True, text=True, check=True).stdout.strip()
    return out.split("=", 1)[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=None)
    parser.add_argument("--lan", action="store_true", help="HTTPS on every address of this machine")
    parser.add_argument("--lan-dir", default=None, help="where the certificate and its key are kept")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    handler = functools.partial(Handler, directory=site)
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    port = args.port if args.port is not None else (8443 if args.lan else 8080)
    if not args.lan:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        print("Pentavo web: http://127.0.0.1:%d/  (serving %s)" % (server.server_address[1], args.site), flush=True)
    else:
        addresses = machine_addresses()
        lan_dir = os.path.abspath(args.lan_dir or os.path.join(site, "..", "lan"))
        cert, key = lan_certificate(lan_dir, addresses)
        server = http.server.ThreadingHTTPServer(("0.0.0.0", port), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        port = server.server_address[1]
        print("Pentavo web over HTTPS on this machine's network (serving %s)" % args.site, flush=True)
        print("  here:     https://127.0.0.1:%d/" % port, flush=True)
        for a in addresses:
            print("  on a phone on the same network: https://%s:%d/" % (a, port), flush=True)
        if not addresses:
            print("  (this machine has no network address besides 127.0.0.1)", flush=True)
        print("The certificate was made here, so the browser warns before the first visit: Chrome says \"Your "
              "connection is not private\" (NET::ERR_CERT_AUTHORITY_INVALID): tap Advanced, then \"Proceed to ... "
              "(unsafe)\"; Firefox says \"Warning: Potential Security Risk Ahead\": Advanced, then \"Accept the Risk "
              "and Continue\"; Safari says \"This Connection Is Not Private\": Show Details, then \"visit this "
              "website\". The certificate's SHA-256 fingerprint, to compare with what the browser shows:", flush=True)
        print("  " + fingerprint(cert), flush=True)
        print("Its key is kept in %s (no password; it protects only this test server)." % lan_dir, flush=True)
        print("Browsers keep no offline copy of a page whose certificate they do not trust: over this address the "
              "game plays while the server runs.", flush=True)
    print("headers on every response: " + "; ".join("%s: %s" % kv for kv in HEADERS.items()), flush=True)
    print("text and wasm compressed (Brotli or gzip) when the browser accepts it; Ctrl-C stops", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
