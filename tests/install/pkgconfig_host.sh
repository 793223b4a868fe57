#!/usr/bin/env bash
# Builds the consumer program against an installed ZRUTIL with nothing but pkg-config and the
# compiler, as a build system other than CMake does, and runs it.
# Usage: pkgconfig_host.sh PKGCONFIG_DIR SOURCE WORK_DIR
#   PKGCONFIG_DIR  the folder holding zrutil.pc (LIBDIR/pkgconfig of the installed tree)
set -euo pipefail
pc_dir=$1
source=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

export PKG_CONFIG_PATH=$pc_dir
version=$(pkg-config --modversion zrutil)
flags=$(pkg-config --cflags --libs zrutil)
libdir=$(pkg-config --variable=libdir zrutil)
echo "zrutil $version: $flags"
# shellcheck disable=SC2086  # the flags are words to split
c++ -std=c++20 -o "$work/host" "$source" $flags
out=$(LD_LIBRARY_PATH=$libdir ZRUTIL_USER_REGISTRY=$work/registry.sqlite "$work/host")
echo "host printed: $out"
[[ $out == "$version "*" ok" ]] || { echo "FAIL: unexpected output" >&2; exit 1; }
