#!/usr/bin/env bash
# Builds the web version and runs the browser tests (tests/web/run.mjs) in Debian's chromium. ./test calls it;
# arguments go to run.mjs (a test-name filter). Without root and without the packages it says what to install.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake/web/build-web.sh
if ! command -v npm >/dev/null; then
  echo "browser tests: no npm; install Node.js (Debian: apt-get install nodejs npm)" >&2
  exit 1
fi
(cd tests/web && npm install --no-audit --no-fund --loglevel=error)
node tests/web/run.mjs "$@"
