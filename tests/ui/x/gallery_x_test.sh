#!/usr/bin/env bash
# Runs the gallery under a real X server: starts Xvfb on a free display (1024x768, 24 bits,
# black root), shows the numeric-fields dialog with Qt's xcb platform, takes a picture of the
# whole X screen and checks that the dialog is on it. Exits 77 (skipped) when Xvfb is missing.
# Usage: gallery_x_test.sh <zrutil-gallery> <screen-check program> <scratch folder>
set -euo pipefail
gallery=$1 check=$2 work=$3
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" && chmod 700 "$work"   # also the runtime folder

display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
if [ -z "$display" ]; then echo "no free X display"; exit 1; fi

Xvfb ":$display" -screen 0 1024x768x24 -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; fi
  sleep 0.1
done

out=$(DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
  timeout 60 "$gallery" --show fields --screenshot "$work/screen.png" --grab-screen)
echo "$out"
read -r word x y w h <<<"$(grep '^window ' <<<"$out")"
[ "$word" = window ] || { echo "the gallery printed no window"; exit 1; }
"$check" "$work/screen.png" "$x" "$y" "$w" "$h"
