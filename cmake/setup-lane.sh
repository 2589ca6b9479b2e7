#!/usr/bin/env bash
# Installs what one CI lane needs beyond cmake/debian-packages.txt: setup-lane.sh clang-libcxx | arm64 | armhf.
# As root it installs (adding the target architecture to dpkg first); otherwise it prints the command and fails.
# clang-libcxx also builds GoogleTest, Google Benchmark and pugixml against libc++ (cmake/build-libcxx-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lane=${1:?usage: setup-lane.sh clang-libcxx|arm64|armhf}
list() { grep -v '^\s*#' "$1" | grep -v '^\s*$'; }
case $lane in
  clang-libcxx) arch="" ; tools=(clang libc++-dev libc++abi-dev dpkg-dev) ;;
  arm64) arch=arm64 ; tools=(g++-aarch64-linux-gnu qemu-user-static) ;;
  armhf) arch=armhf ; tools=(g++-arm-linux-gnueabihf qemu-user-static) ;;
  *) echo "setup-lane.sh: no lane '$lane' (clang-libcxx, arm64, armhf)" >&2; exit 2 ;;
esac
wanted=("${tools[@]}")
if [ -n "$arch" ]; then
  for pkg in $(list "$here/cross-packages.txt"); do wanted+=("$pkg:$arch"); done
fi
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
has_arch=1
if [ -n "$arch" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then has_arch=0; fi
if [ ${#missing[@]} -gt 0 ] || [ $has_arch -eq 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The $lane lane needs Debian packages. Install them with:" >&2
    [ $has_arch -eq 1 ] || echo "  sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  [ $has_arch -eq 1 ] || dpkg --add-architecture "$arch"
  echo "Installing for the $lane lane: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ "$lane" = clang-libcxx ]; then
  # apt-get source needs deb-src lines for the suites apt uses (the web build's set-up adds the same file).
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ "$(id -u)" -ne 0 ] || [ ! -f /etc/apt/sources.list.d/debian.sources ]; then
      echo "The clang-libcxx lane needs Debian's sources. As root run:" >&2
      echo "  sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources" \
        "> /etc/apt/sources.list.d/pentavo-deb-src.sources && apt-get update" >&2
      exit 1
    fi
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/pentavo-deb-src.sources
    apt-get update -qq
  fi
  "$here/build-libcxx-deps.sh"
fi
