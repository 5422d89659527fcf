#!/usr/bin/env bash
# Runs a Qt test program on a real X server (Xvfb, 1920x1080) under the openbox window
# manager, where full-screen, maximised and minimised states and window frames are real.
# Skips (exit 77) when Xvfb or openbox is missing.
set -euo pipefail
program="$1"; shift
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing"; exit 77; }
for display in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true; wait 2>/dev/null || true' EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1.5
QT_QPA_PLATFORM=xcb "$program" "$@"
