#!/usr/bin/env bash
# Start-up of the application: time from process start to the first painted splash frame,
# and resident memory once the main layout shows. Runs the program RUNS times (default 7)
# on PLATFORM (default: offscreen; "xcb" under an X server) and prints the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${BUILD_DIR:-build/default}/bin/app-startup-bench"
runs="${RUNS:-7}"
export QT_QPA_PLATFORM="${PLATFORM:-offscreen}"
frames=(); memory=()
for _ in $(seq "$runs"); do
  out="$("$bin" 2>/dev/null)"
  frames+=("$(awk '/first_splash_frame_ms/ {print $2}' <<<"$out")")
  memory+=("$(awk '/resident_main_layout_mb/ {print $2}' <<<"$out")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "platform $QT_QPA_PLATFORM, $runs runs"
echo "first splash frame: median $(median "${frames[@]}") ms (all: ${frames[*]})"
echo "resident at the main layout: median $(median "${memory[@]}") MB (all: ${memory[*]})"
