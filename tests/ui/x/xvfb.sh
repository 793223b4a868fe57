# Sourced by the X tests: start_xvfb WORK starts Xvfb on a free display (1024x768, 24 bits, black
# root), sets `display` and a trap that stops it, and makes WORK (also the runtime folder).
# Exits 77 (skipped) when Xvfb is missing.
start_xvfb() {
  local work=$1
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: skipped"
    exit 77
  fi
  rm -rf "$work" && mkdir -p "$work" && chmod 700 "$work"
  display=""
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
  if [ -z "$display" ]; then echo "no free X display"; exit 1; fi
  Xvfb ":$display" -screen 0 1024x768x24 -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && return 0
    if ! kill -0 "$xvfb" 2>/dev/null; then cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; fi
    sleep 0.1
  done
  echo "Xvfb did not open its display"
  exit 1
}
