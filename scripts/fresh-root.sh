#!/usr/bin/env bash
# Checks the tree on a fresh Debian release, as a new user would meet it: debootstrap makes a
# minimal root of the release from the Debian mirror this machine's apt uses, the tree (tracked and
# untracked files, not ignored ones) is copied in, and the README's two set-up commands run there
# as written, each in a fresh root of its own, timed with the packages' installation included.
#
# With --debs, the packages are then made in the root of command 2 (scripts/make-debs.sh) and
# installed into one more fresh root with apt-get install ./...deb (their dependencies come from the
# mirror), where `zrutil demo`, `man zrutil`, a host built with pkg-config and
# `zrutil-gallery --list` must run.
#
# Usage: scripts/fresh-root.sh [--debs] [--only 1|2|debs] [--dir DIR] [--keep] RELEASE
#   RELEASE   bookworm, trixie, or their numbers 12 and 13
#   --debs    also make, install and use the Debian packages
#   --only N  run only README command N (1 or 2); "debs" runs only the packages' steps, in the
#             root of command 2 that an earlier run kept (--keep), with the tree copied in again
#   --dir     where the roots live (default /var/tmp/zrutil-roots); a minimal base root of each
#             release is kept there and copied for every run
#   --keep    keep the roots of this run for a look inside (they are removed otherwise)
# Needs root (debootstrap, chroot, mounts); installs debootstrap when it is missing. Prints a
# summary line per step and exits non-zero when any step fails; each step's output is in
# DIR/RELEASE-logs/.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

debs=0 only="" keep=0 dir=/var/tmp/zrutil-roots release=""
while [ $# -gt 0 ]; do
  case "$1" in
    --debs) debs=1 ;;
    --only) only=$2; shift
      case "$only" in 1|2|debs) ;; *) echo "fresh-root.sh: --only takes 1, 2 or debs" >&2; exit 2 ;; esac ;;
    --dir) dir=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fresh-root.sh: unknown option '$1'" >&2; exit 2 ;;
    *) release=$1 ;;
  esac
  shift
done
case "$release" in
  12|bookworm) release=bookworm ;;
  13|trixie) release=trixie ;;
  "") echo "fresh-root.sh: name a release (bookworm or trixie)" >&2; exit 2 ;;
  *) echo "fresh-root.sh: unknown release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root.sh: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi
if ! command -v debootstrap >/dev/null; then
  echo "== installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null ||
    { echo "fresh-root.sh: cannot install debootstrap" >&2; exit 2; }
fi

# The mirror this machine is set up for: the first Debian archive its apt sources name.
mirror=$(grep -hoE '(https?://[^ ]+/debian)/?( |$)' /etc/apt/sources.list \
           /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
         head -n1 | sed 's:/* *$::') || true
mirror=${mirror:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security

mkdir -p "$dir"
logs=$dir/$release-logs
mkdir -p "$logs"
base=$dir/$release-base

# The base root: made once per release and kept; every run works on a copy of it.
if [ ! -x "$base/bin/bash" ]; then
  rm -rf "$base"
  echo "== $release: debootstrap --variant=minbase from $mirror"
  debootstrap --variant=minbase "$release" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1 || {
    tail -n 20 "$logs/debootstrap.log" >&2
    echo "fresh-root.sh: debootstrap of $release failed" >&2
    exit 1
  }
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
EOF
fi

mounted=()
roots=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    m=${mounted[i]}
    umount -l "$m" 2>/dev/null || true
  done
  if [ "$keep" -eq 0 ]; then
    for r in "${roots[@]}"; do rm -rf "$r"; done
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Mounts the kernel's file systems in the root $root (recorded for the clean-up) and copies the
# tree (tracked and untracked files, not ignored ones) into its /src.
enter_root() {
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount -t sysfs sys "$root/sys" && mounted+=("$root/sys")
  mount --bind /dev "$root/dev" && mounted+=("$root/dev")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounted+=("$root/dev/pts")
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && mounted+=("$root/dev/shm")
  mount -t tmpfs -o mode=1777 tmp "$root/tmp" && mounted+=("$root/tmp")
  mkdir -p "$root/src"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && tar --null -T - -cf - 2>/dev/null) | tar -xf - -C "$root/src"
}

# A copy of the base root, entered (enter_root); its path goes to $root (not printed: the mounts
# must be recorded in this shell for the clean-up).
new_root() {
  root=$dir/$release-$1
  rm -rf "$root"
  cp -a "$base" "$root"
  roots+=("$root")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  enter_root
}

# Runs a shell command line in a root, as root, with a clean environment; prints its time.
in_root() {
  local root=$1 name=$2 cmd=$3 start rc
  start=$(date +%s)
  set +e
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /src && $cmd" >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  local took=$(( $(date +%s) - start ))
  if [ $rc -eq 0 ]; then
    echo "$release: $name passed in $took s"
  else
    echo "$release: $name FAILED (exit $rc) after $took s; the end of $logs/$name.log:"
    tail -n 30 "$logs/$name.log"
  fi
  return $rc
}

# The README's two set-up commands, as written there.
mapfile -t commands < <(grep -E '^ *\./scripts/setup\.sh.*&&' "$source_dir/README.md" | sed 's/^ *//')
if [ ${#commands[@]} -ne 2 ]; then
  echo "fresh-root.sh: expected two set-up commands in README.md, found ${#commands[@]}" >&2
  exit 1
fi

# Makes the packages in the root of command 2, installs them into a fresh root and uses them.
check_debs() {
  local build_root=$1
  in_root "$build_root" make-debs "./scripts/make-debs.sh build-deb" || return 1
  new_root debs
  local users=$root
  mkdir -p "$users/debs"
  cp "$build_root"/src/build-deb/*.deb "$users/debs/"
  # A host program built the way a user builds one: pkg-config names the flags.
  cat >"$users/debs/host.cpp" <<'EOF'
#include <zrutil/zrutil.h>
#include <cstdio>
int main() {
  AString s(u"print shop");
  std::printf("%d\n", static_cast<int>(s.GetLength()));
  return s.GetLength() == 10 ? 0 : 1;
}
EOF
  in_root "$users" install-debs \
    'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /debs/*.deb man-db g++ pkg-config' ||
    return 1
  in_root "$users" use-debs '
    set -e
    echo "-- zrutil demo"; zrutil demo
    echo "-- man zrutil"; MANPAGER=cat MANWIDTH=100 man zrutil | head -n 20
    echo "-- a host built with pkg-config"
    g++ -std=c++20 /debs/host.cpp -o /tmp/host $(pkg-config --cflags --libs zrutil) && /tmp/host
    echo "-- zrutil-gallery --list"; QT_QPA_PLATFORM=offscreen zrutil-gallery --list
    echo "-- the API reference"; ls /usr/share/doc/libzrutil-doc/html/index.html'
}

failed=0
os=$(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' "$base/etc/os-release")
echo "== $release ($os), mirror $mirror"
case "$only" in
  1)
    new_root cmd1
    in_root "$root" command-1 "${commands[0]}" || failed=1 ;;
  debs)
    # The root of command 2 kept by an earlier run (--keep), with this tree copied in again.
    root=$dir/$release-cmd2
    [ -d "$root/src/build" ] || {
      echo "fresh-root.sh: no kept root of command 2 in $root: run with --keep first" >&2
      exit 2
    }
    keep=1
    enter_root
    check_debs "$root" || failed=1 ;;
  *)
    if [ "$only" != 2 ]; then
      new_root cmd1
      in_root "$root" command-1 "${commands[0]}" || failed=1
    fi
    new_root cmd2
    if in_root "$root" command-2 "${commands[1]}"; then
      grep -E 'tests passed|tests failed' "$logs/command-2.log" | tail -n1 | sed "s/^/$release: /"
      if [ "$debs" -eq 1 ]; then
        check_debs "$root" || failed=1
      fi
    else
      failed=1
    fi ;;
esac
exit $failed
