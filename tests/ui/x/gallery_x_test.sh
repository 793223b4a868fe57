#!/usr/bin/env bash
# Runs the gallery under a real X server: starts Xvfb on a free display (1024x768, 24 bits,
# black root), shows the numeric-fields dialog with Qt's xcb platform, takes a picture of the
# whole X screen and checks that the dialog is on it. Exits 77 (skipped) when Xvfb is missing.
# Usage: gallery_x_test.sh <zrutil-gallery> <screen-check program> <scratch folder>
set -euo pipefail
gallery=$1 check=$2 work=$3
source "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

out=$(DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
  timeout 60 "$gallery" --show fields --screenshot "$work/screen.png" --grab-screen)
echo "$out"
read -r word x y w h <<<"$(grep '^window ' <<<"$out")"
[ "$word" = window ] || { echo "the gallery printed no window"; exit 1; }
"$check" "$work/screen.png" "$x" "$y" "$w" "$h"
