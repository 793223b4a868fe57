#!/usr/bin/env bash
# Builds a host program against an installed ZRUTIL with nothing but pkg-config and the
# compiler, as a build system other than CMake does, with the README's command: the library's
# folder as the program's run path, so that it runs without LD_LIBRARY_PATH. A host that does
# not end within a minute fails (one compiled without the flags Qt needs hangs).
# Usage: pkgconfig_host.sh PKGCONFIG_DIR SOURCE WORK_DIR [MODULE]
#   PKGCONFIG_DIR  the folder holding zrutil.pc (LIBDIR/pkgconfig of the installed tree)
#   MODULE         zrutil (the default) or zrutil-ui
set -euo pipefail
pc_dir=$1
source=$2
work=$3
module=${4:-zrutil}
rm -rf "$work"
mkdir -p "$work"

export PKG_CONFIG_PATH=$pc_dir
unset LD_LIBRARY_PATH
version=$(pkg-config --modversion "$module")
flags=$(pkg-config --cflags --libs "$module")
echo "$module $version: $flags"
# shellcheck disable=SC2086  # the flags are words to split
c++ -std=c++20 -o "$work/host" "$source" $flags -Wl,-rpath,"$(pkg-config --variable=libdir "$module")"
status=0
out=$(ZRUTIL_USER_REGISTRY=$work/registry.sqlite timeout 60 "$work/host") || status=$?
if [ "$status" -eq 124 ]; then
  echo "FAIL: the host hung (stopped after 60 s)" >&2
  exit 1
elif [ "$status" -ne 0 ]; then
  echo "FAIL: the host failed with status $status: $out" >&2
  exit 1
fi
echo "host printed: $out"
[[ $out == "$version "*"ok" ]] || { echo "FAIL: unexpected output" >&2; exit 1; }
