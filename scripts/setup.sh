#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing, on Debian 12
# (bookworm) or 13 (trixie).
# Usage: scripts/setup.sh [--tests] [--bench] [--fuzz]
#   (none)   what the library and the zrutil tool need to build and run: the compiler, CMake,
#            Ninja, ccache and the development files of the libraries it uses
#   --tests  also what every test, benchmark and the API reference need: GoogleTest, Google
#            Benchmark, Qt 6 Widgets with Xvfb and fonts (the window layer), clang (the ported-host
#            check), umockdev, Ghostscript, lintian, Doxygen and Graphviz, and the test locales
#   --bench  also the optional benchmark peers (Qt 5 core, OpenSSL, Boost.Serialization,
#            libspectre, spdlog)
#   --fuzz   also clang and its sanitizer runtime for the libFuzzer targets
set -euo pipefail

# The major version of the release's clang: the installed one's, else that of the clang-N package
# that 'clang' depends on.
clang_major() {
  local v=""
  if command -v clang >/dev/null; then
    v=$(clang -dumpversion | cut -d. -f1)
  else
    v=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n1)
  fi
  echo "$v"
}

packages=(g++ make cmake ninja-build pkg-config ccache libgsf-1-dev libsqlite3-dev libudev-dev
          libminizip-dev zlib1g-dev)
tests=0
for arg in "$@"; do
  case "$arg" in
    --tests)
      tests=1
      packages+=(clang libgtest-dev libgmock-dev googletest libbenchmark-dev locales libgsf-bin
                 umockdev libumockdev-dev ghostscript qt6-base-dev xvfb xauth fonts-dejavu-core
                 fonts-liberation2 lintian doxygen graphviz) ;;
    --bench) packages+=(qtbase5-dev libssl-dev libboost-serialization-dev libspectre-dev libspdlog-dev) ;;
    # The runtime is named after the release's clang (14 on Debian 12, 19 on Debian 13).
    --fuzz)
      major=$(clang_major)
      if [ -z "$major" ]; then
        echo "setup.sh: cannot tell the release's clang version: run apt-get update first" >&2
        exit 1
      fi
      packages+=(clang "libclang-rt-$major-dev") ;;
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

if [ "$tests" -eq 0 ]; then exit 0; fi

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
