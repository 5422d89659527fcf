#!/bin/bash
# end-to-end-test.sh BUILD DRAG_SOURCE [SHOTS]: the real Sablefin on an X server of its own
# (Xvfb with openbox), driven by real X input: the window's size and title, the onboarding
# clicked through, the first-run tour skipped, a second start handing over, a folder of
# images dropped from another program and compressed, "Start on Login" writing the
# autostart entry, and the window closed with a clean exit. Screenshots go to SHOTS (default: a
# temporary folder, kept and printed). Exit 77 (skipped) only when Xvfb cannot start.
set -Eeuo pipefail
BUILD=${1:?usage: end-to-end-test.sh BUILD DRAG_SOURCE [SHOTS]}
DRAG_SOURCE=${2:?usage: end-to-end-test.sh BUILD DRAG_SOURCE [SHOTS]}
WORK=$(mktemp -d /tmp/sablefin-e2e.XXXXXX)
SHOTS=${3:-$WORK/shots}
mkdir -p "$SHOTS"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/sablefin.log" ] && sed 's/^/  sablefin: /' "$WORK/sablefin.log" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$SHOTS/failure.png" 2>/dev/null && echo "screen at failure: $SHOTS/failure.png" >&2
  exit 1
}
# A step that fails outside a check says where, rather than ending the run silently.
trap 'fail "line $LINENO: a command ended with $?"' ERR
shot() { import -window root "$SHOTS/$1.png" && echo "screenshot: $SHOTS/$1.png"; }

for tool in Xvfb xdotool xwininfo xprop openbox import convert identify desktop-file-validate; do
  command -v "$tool" >/dev/null || { [ "$tool" = Xvfb ] && { echo "SKIP: Xvfb is not installed"; exit 77; }; fail "$tool is missing (scripts/install-deps.sh installs it)"; }
done

# An X server on the first free display.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "SKIP: Xvfb could not start: $(cat "$WORK/xvfb.log")"; exit 77; }
export DISPLAY=:$(head -1 "$WORK/display")
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { echo "SKIP: Xvfb took no connection: $(cat "$WORK/xvfb.log")"; exit 77; }
# The window manager: wait until it has claimed the screen (closing by Alt+F4 and
# activation need it), starting it again if it went away.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in 1 2 3; do
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  wm=$!
  pids+=($wm)
  for _ in $(seq 100); do wm_ready && break; kill -0 "$wm" 2>/dev/null || break; sleep 0.1; done
  wm_ready && break
done
wm_ready || fail "openbox did not start: $(cat "$WORK/openbox.log")"

# A fresh user: nothing stored, no autostart entry, a runtime folder of its own.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER

"$BUILD/bin/Sablefin" >"$WORK/sablefin.log" 2>&1 &
app=$!
pids+=($app)

# The largest window titled exactly $1 (Qt makes small helper windows of the same name).
find_window() {
  local best= area=0 w
  for _ in $(seq 300); do
    for w in $(xdotool search --name "^$1\$" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
      [ $((WIDTH * HEIGHT)) -gt "$area" ] && { area=$((WIDTH * HEIGHT)); best=$w; }
    done
    [ "$area" -gt 100 ] && { echo "$best"; return 0; }
    sleep 0.1
  done
  return 1
}
window=$(find_window Sablefin) || fail "no window titled Sablefin"
geometry() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
for _ in $(seq 50); do [ "$(geometry)" = "1100x750" ] && break; sleep 0.1; done
[ "$(geometry)" = "1100x750" ] || fail "window is $(geometry), not 1100x750"
[ "$(xdotool getwindowname "$window")" = "Sablefin" ] || fail "title is $(xdotool getwindowname "$window")"
echo "window $window: 1100x750, titled Sablefin"
shot start

# Clicks at a point of the window's content (its own coordinates, under the frame).
click() {
  xdotool mousemove --sync --window "$window" "$1" "$2" click 1
}
. "$(dirname "$0")/steps.sh"
onboarding
skip_tutorial
shot main

# A second start hands over to this one and ends at once.
timeout 20 "$BUILD/bin/Sablefin" >"$WORK/second.log" 2>&1 || fail "a second start ended with $? ($(cat "$WORK/second.log"))"
kill -0 "$app" 2>/dev/null || fail "the first start ended when the second came"
echo "a second start handed over"

compress_by_drop
start_on_login

# Closing the window ends the program cleanly.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program still runs after its window was closed"
wait "$app" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed: exit status 0"
echo "end-to-end: passed"
