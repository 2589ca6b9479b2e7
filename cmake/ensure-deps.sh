#!/usr/bin/env bash
# Installs the Debian packages of cmake/debian-packages.txt (or of the list file given) that are missing. Sourced
# by ./play and ./test.
pentavo_ensure_deps() {
  local list missing=()
  list=$(grep -v '^\s*#' "${1:-$(dirname "${BASH_SOURCE[0]}")/debian-packages.txt}" | grep -v '^\s*$')
  for pkg in $list; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Pentavo needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
