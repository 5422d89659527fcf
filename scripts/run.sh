#!/usr/bin/env bash
# Installs what is needed, builds, and starts Sablefin. With a display it simply runs the
# program. Without one (no DISPLAY, or one that does not answer) it starts the program on
# an X server of its own (Xvfb, with openbox), saves a screenshot of the window once it has
# started up, prints where it is, closes the window and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/build-env.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Sablefin engine
program=build/default/bin/Sablefin

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program" "$@"
fi

work=$(mktemp -d /tmp/sablefin-run.XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "No display, and Xvfb could not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
echo "No display here: Sablefin runs on a virtual X server ($DISPLAY) for a screenshot."

"$program" "$@" >"$work/sablefin.log" 2>&1 &
app=$!
pids+=($app)
window=
for _ in $(seq 300); do
  for w in $(xdotool search --name '^Sablefin$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ "$WIDTH" -gt 100 ] && window=$w
  done
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || { cat "$work/sablefin.log" >&2; echo "Sablefin ended before it showed a window" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/sablefin.log" >&2; echo "Sablefin showed no window" >&2; exit 1; }
# The splash and its fade take about two seconds.
sleep 4
mkdir -p build/screenshots
shot=$PWD/build/screenshots/sablefin-start.png
import -window root "$shot"
echo "Screenshot of the window after start-up: $shot"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" && echo "Sablefin closed." || echo "Sablefin ended with status $?."
