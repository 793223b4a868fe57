#!/usr/bin/env bash
# Makes the Debian packages of ZRUTIL: a Release build for /usr in BUILD_DIR (default build-deb
# beside this script's folder), with the API reference (Doxygen), then cpack -G DEB, then lintian
# over the packages, which must be free of errors and warnings. Prints where the .deb files are.
# Usage: scripts/make-debs.sh [BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$source_dir/build-deb}")

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DZRUTIL_BUILD_TESTS=OFF -DZRUTIL_BUILD_BENCH=OFF \
  -DZRUTIL_BUILD_TOOLS=ON -DZRUTIL_BUILD_DOCS=ON
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

# Tags left on purpose:
suppressed=(
  # CPack's postinst and postrm run ldconfig themselves; the packages also carry the ldconfig
  # trigger, so the call is redundant but harmless.
  maintscript-calls-ldconfig
  # Doxygen's pages carry its own bundle of jQuery, jQuery UI and menu scripts, built for the
  # pages of its version; Debian's libjs-jquery is not a drop-in replacement for that bundle.
  embedded-javascript-library
  # zrutil-ui.pc carries -fPIC in its Cflags on purpose: Qt 6 is built with reduced relocations,
  # so a host that uses it must be compiled position-independent, which Qt's own pkg-config
  # files leave out (without it qobject_cast finds nothing and a host hangs or crashes).
  pkg-config-bad-directive
)
lintian --fail-on error,warning --suppress-tags "$(IFS=,; echo "${suppressed[*]}")" \
  "$build"/*.deb

echo "Debian packages in $build:"
ls -1 "$build"/*.deb
