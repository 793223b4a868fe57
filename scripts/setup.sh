#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test, only those that are missing.
# Usage: scripts/setup.sh [--bench] [--fuzz]
#   --bench  also the optional benchmark peers (Qt 5 core, OpenSSL, Boost.Serialization,
#            libspectre, spdlog)
#   --fuzz   also the sanitizer runtimes of clang for the libFuzzer targets (clang itself is in
#            the base list: the ported-host test builds with it)
set -euo pipefail

packages=(g++ clang make cmake ninja-build pkg-config libgtest-dev libgmock-dev googletest
          libbenchmark-dev locales libgsf-1-dev libgsf-bin libsqlite3-dev ccache libudev-dev
          umockdev libumockdev-dev ghostscript libminizip-dev zlib1g-dev
          qt6-base-dev xvfb xauth fonts-dejavu-core fonts-liberation2 lintian)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(qtbase5-dev libssl-dev libboost-serialization-dev libspectre-dev libspdlog-dev) ;;
    --fuzz) packages+=(libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales the tests use for a decimal comma and a double-byte code page.
have_locale() { locale -a 2>/dev/null | grep -qix "$1"; }
if ! have_locale de_DE.utf8; then
  echo "setup.sh: generating locale de_DE.UTF-8"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
if ! have_locale ja_JP.sjis; then
  echo "setup.sh: generating locale ja_JP.SJIS"
  # Shift-JIS is not ASCII-compatible, which is what the tests want of it: that warning is
  # expected and kept quiet (--no-warnings=ascii); -c writes the locale despite any other.
  "${sudo_cmd[@]}" localedef -c --no-warnings=ascii -i ja_JP -f SHIFT_JIS ja_JP.SJIS ||
    have_locale ja_JP.sjis
fi
