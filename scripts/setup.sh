#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test, only those that are missing.
# Usage: scripts/setup.sh [--bench] [--fuzz]
#   --bench  also the optional benchmark peers (Qt 5 core, OpenSSL)
#   --fuzz   also clang and its sanitizer runtimes for the libFuzzer targets
set -euo pipefail

packages=(g++ make cmake ninja-build pkg-config libgtest-dev libgmock-dev googletest
          libbenchmark-dev)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(qtbase5-dev libssl-dev) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup.sh: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
