#!/usr/bin/env bash
# Makes the Debian packages with scripts/make-debs.sh (which runs lintian over them), checks
# their files and dependencies with dpkg-deb, unpacks them into throw-away roots and uses them
# there: the tool runs, a host builds with pkg-config and with find_package(zrutil), and
# find_package(zrutil COMPONENTS ui) fails clearly when only the core packages are there.
# Usage: check_debs.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
source_dir=$1
work=$2
version=$3
build=$work/build

fail() { echo "FAIL: $*" >&2; exit 1; }

"$source_dir/scripts/make-debs.sh" "$build"
deb() {
  local arch
  arch=$(dpkg --print-architecture)
  [ "$1" = libzrutil-doc ] && arch=all
  echo "$build/${1}_${version}_$arch.deb"
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch

# Files of each package: one line per package, its name then patterns its listing must match;
# a pattern starting with ! must match nothing.
while read -r package patterns; do
  [ -f "$(deb "$package")" ] || fail "no package $package"
  listing=$(dpkg-deb -c "$(deb "$package")" | awk '{print $6}')
  for pattern in $patterns; do
    if [[ $pattern == !* ]]; then
      ! grep -qE "${pattern#!}" <<< "$listing" || fail "$package holds ${pattern#!}"
    else
      grep -qE "$pattern" <<< "$listing" || fail "$package lacks $pattern"
    fi
  done
done <<TABLE
libzrutil0 $lib/libzrutil\.so\.0$ $lib/libzrutil\.so\.$version$ usr/share/doc/libzrutil0/copyright !\.h$ !libzrutil\.so$ !bin/
libzrutil-dev $lib/libzrutil\.so$ $lib/pkgconfig/zrutil\.pc$ cmake/zrutil/zrutilConfig\.cmake$ cmake/zrutil/zrutilTargets\.cmake$ include/zrutil/zrutil\.h$ !UiTargets !include/zrutil/ui/ !\.so\.0
zrutil usr/bin/zrutil$ man1/zrutil\.1\.gz$ bash-completion/completions/zrutil$ !\.so
libzrutil-ui0 $lib/libzrutil-ui\.so\.0$ usr/bin/zrutil-gallery$ man1/zrutil-gallery\.1\.gz$ share/zrutil-gallery/skins/Ocean/skin\.ini$ !\.h$ !\.py$ !libzrutil\.so
libzrutil-ui-dev $lib/libzrutil-ui\.so$ $lib/pkgconfig/zrutil-ui\.pc$ zrutilUiTargets\.cmake$ include/zrutil/ui/ !zrutilConfig\.cmake
libzrutil-doc usr/share/doc/libzrutil-doc/html/index\.html$ usr/share/doc/libzrutil-doc/html/classAString\.html$ usr/share/doc/libzrutil-doc/copyright$ !\.so !\.h$
TABLE

# Dependencies: our own packages at the exact version, the system's libraries as
# dpkg-shlibdeps found them, and for the library those it opens by soname at run time (SQLite,
# libudev, minizip, libgsf), which dpkg-shlibdeps cannot see; and the library packages declare
# their libraries.
while read -r package expected; do
  depends=$(dpkg-deb -f "$(deb "$package")" Depends)
  for want in ${expected//,/ }; do
    want=${want//_/ }
    [[ ", $depends," == *", $want"[,\ ]* ]] || fail "$package: Depends '$depends' lacks '$want'"
  done
done <<TABLE
libzrutil0 libc6,libstdc++6,libsqlite3-0,libudev1,libminizip1,libgsf-1-114
libzrutil-dev libzrutil0_(=_$version)
zrutil libzrutil0_(=_$version),libc6
libzrutil-ui0 libzrutil0_(=_$version),libqt6widgets6,libxcb1
libzrutil-ui-dev libzrutil-ui0_(=_$version),libzrutil-dev_(=_$version)
TABLE
for entry in libzrutil0:libzrutil libzrutil-ui0:libzrutil-ui; do
  shlibs=$(dpkg-deb -I "$(deb "${entry%%:*}")" shlibs)
  [ "$shlibs" = "${entry#*:} 0 ${entry%%:*} (>= $version)" ] || fail "${entry%%:*} shlibs: $shlibs"
done

# Everything unpacked: the tool runs and a host builds with pkg-config.
root=$work/root
rm -rf "$root"
for package in libzrutil0 libzrutil-dev zrutil libzrutil-ui0 libzrutil-ui-dev; do
  dpkg -x "$(deb "$package")" "$root"
done
out=$(LD_LIBRARY_PATH=$root/$lib "$root/usr/bin/zrutil" --version)
[ "$out" = "zrutil $version" ] || fail "zrutil --version printed '$out'"
bash "$source_dir/tests/install/pkgconfig_host.sh" "$root/$lib/pkgconfig" \
  "$source_dir/tests/install/consumer/main.cpp" "$work/pkgconfig-host"

# Only the core packages: find_package(zrutil) works, the ui component fails with a reason.
core=$work/core-root
rm -rf "$core"
dpkg -x "$(deb libzrutil0)" "$core"
dpkg -x "$(deb libzrutil-dev)" "$core"
cmake -DPREFIX="$core/usr" -DSOURCE_DIR="$source_dir/tests/install/consumer" \
  -DWORK_DIR="$work/core-consumer" -DGENERATOR="Unix Makefiles" \
  -P "$source_dir/tests/install/RunInstallCheck.cmake"
if cmake -S "$source_dir/tests/install/ui-consumer" -B "$work/core-ui-consumer" \
  -DCMAKE_PREFIX_PATH="$core/usr" > "$work/ui-configure.txt" 2>&1; then
  fail "find_package(zrutil COMPONENTS ui) succeeded without the ui packages"
fi
grep -q "libzrutil-ui-dev" "$work/ui-configure.txt" || { cat "$work/ui-configure.txt"; fail "no reason given"; }
echo "packages checked: $(ls "$build"/*.deb | wc -l)"
