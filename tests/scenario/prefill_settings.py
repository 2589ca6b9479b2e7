#!/usr/bin/env python3
"""Writes settings into a settings.db before the host starts, the way an earlier session would have left them.

Usage: prefill_settings.py DB KEYFILE. KEYFILE holds one "key value" pair a line (integers; flags as 0/1);
blank lines and lines starting with # are ignored.
"""
import sqlite3
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: prefill_settings.py DB KEYFILE")
    pairs = []
    with open(sys.argv[2], encoding="utf-8") as keys:
        for number, line in enumerate(keys, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 2:
                sys.exit(f"{sys.argv[2]}:{number}: expected 'key value'")
            pairs.append((parts[0], int(parts[1])))
    db = sqlite3.connect(sys.argv[1])
    db.execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")
    db.executemany("INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)", pairs)
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
