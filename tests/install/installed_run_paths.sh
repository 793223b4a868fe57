#!/usr/bin/env bash
# The programs and libraries installed under a prefix of their own find the project's libraries
# beside them, with no LD_LIBRARY_PATH: every dependency resolves (ldd), the tool and the gallery
# run. Usage: installed_run_paths.sh PREFIX
set -euo pipefail
prefix=$1
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t files < <(find "$prefix" -maxdepth 3 -type f \( -path "$prefix/bin/*" -o -name 'lib*.so.*' \))
[ ${#files[@]} -gt 0 ] || fail "nothing installed in $prefix"
for f in "${files[@]}"; do
  missing=$(ldd "$f" 2>&1 | grep 'not found' || true)
  [ -z "$missing" ] || fail "$f: $missing"
done
"$prefix/bin/zrutil" --version >/dev/null || fail "the installed zrutil does not run"
if [ -x "$prefix/bin/zrutil-gallery" ]; then
  QT_QPA_PLATFORM=offscreen "$prefix/bin/zrutil-gallery" --list | grep -q '^box-ok ' ||
    fail "the installed zrutil-gallery does not run"
fi
echo "checked ${#files[@]} installed files"
