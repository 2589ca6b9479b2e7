#!/usr/bin/env python3
"""Writes a Brotli copy (NAME.br, at the highest quality) beside every text and wasm file of the site that has
changed since its copy was made, and removes copies whose file is gone. serve.py sends the copy to a browser that
accepts Brotli (every current one does, over HTTPS and on localhost): the wasm comes to about three quarters of its
gzip size, and the page downloads it before the game can start. A static host that knows such copies
(nginx's brotli_static, for one) can serve them the same way; any other ignores them.

    precompress.py SITE_DIR
"""
import concurrent.futures
import os
import subprocess
import sys

# The extensions serve.py compresses; small files gain nothing worth a second file.
COMPRESSIBLE = {".html", ".js", ".wasm", ".json", ".txt", ".csb", ".fnt", ".plist", ".atlas", ".css", ".svg",
                ".webmanifest"}
MIN_BYTES = 1024
SKIP_DIRS = {"test-files"}


def main():
    site = sys.argv[1]
    work = []
    for root, dirs, names in os.walk(site):
        dirs[:] = [d for d in dirs if not (root == site and d in SKIP_DIRS)]
        for name in names:
            path = os.path.join(root, name)
            if name.endswith(".br"):
                if not os.path.exists(path[:-3]):
                    os.remove(path)
                continue
            if os.path.splitext(name)[1] not in COMPRESSIBLE or os.path.getsize(path) < MIN_BYTES:
                continue
            copy = path + ".br"
            if not os.path.exists(copy) or os.stat(copy).st_mtime_ns != os.stat(path).st_mtime_ns:
                work.append((path, copy))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        runs = [pool.submit(subprocess.run, ["brotli", "--quality=11", "--force", "--output=" + copy, path],
                            capture_output=True, text=True) for path, copy in work]
        for (path, copy), run in zip(work, runs):
            result = run.result()
            if result.returncode != 0:
                sys.exit("precompress.py: brotli %s: %s" % (path, result.stderr.strip()))
            # The copy carries its file's exact time: serve.py sends it only for that very version of the file.
            st = os.stat(path)
            os.utime(copy, ns=(st.st_atime_ns, st.st_mtime_ns))


if __name__ == "__main__":
    main()
