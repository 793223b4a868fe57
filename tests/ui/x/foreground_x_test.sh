#!/usr/bin/env bash
# Bringing another program's window forward on a real X server (Xvfb, started here), with the
# check program standing in for the window manager. Exits 77 (skipped) when Xvfb is missing.
# Usage: foreground_x_test.sh <foreground-check program> <scratch folder>
set -euo pipefail
check=$1 work=$2
source "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" timeout 60 "$check"
