# The steps of the end-to-end run that depend on App's screens; sourced by
# end-to-end-test.sh, which provides click, shot, fail, find_window, $window, $WORK,
# $BUILD, $DRAG_SOURCE and the environment of the run.

# The onboarding's button ("Next" twice, then "Get Started") sits at the same place of the
# 1100 × 750 window on every page.
ONBOARDING_BUTTON_X=827
ONBOARDING_BUTTON_Y=625

onboarding() {
  local store=$XDG_CONFIG_HOME/Sablefin/preferences.json
  # The splash and its fade come first.
  sleep 3
  shot onboarding
  for _ in 1 2 3; do
    click "$ONBOARDING_BUTTON_X" "$ONBOARDING_BUTTON_Y"
    sleep 1  # a page moves in 300 ms
  done
  for _ in $(seq 50); do grep -q '"hasSeenOnboarding": *true' "$store" 2>/dev/null && break; sleep 0.1; done
  grep -q '"hasSeenOnboarding": *true' "$store" 2>/dev/null || fail "the onboarding did not end (no hasSeenOnboarding in $store)"
  echo "onboarding clicked through"
  sleep 1  # the fade to the main layout
}

# A folder of generated images, dragged from a program of the test's own onto the window
# with real pointer events.
drop_folder() {
  local folder=$1 source_window
  "$DRAG_SOURCE" "$folder" >"$WORK/drag.log" 2>&1 &
  pids+=($!)
  source_window=$(find_window sablefin-drag-source) || fail "the drag source showed no window"
  eval "$(xdotool getwindowgeometry --shell --prefix S_ "$source_window")"
  eval "$(xdotool getwindowgeometry --shell --prefix T_ "$window")"
  local sx=$((S_X + S_WIDTH / 2)) sy=$((S_Y + S_HEIGHT / 2))
  local tx=$((T_X + T_WIDTH / 2)) ty=$((T_Y + T_HEIGHT / 2))
  xdotool mousemove --sync "$sx" "$sy" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove --sync $((sx + (tx - sx) * i / 20)) $((sy + (ty - sy) * i / 20))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 50); do grep -qE 'dropped|cancelled' "$WORK/drag.log" && break; sleep 0.1; done
  grep -q dropped "$WORK/drag.log" || fail "the window did not take the drop ($(cat "$WORK/drag.log"))"
  echo "dropped $folder onto the window"
}

# Needs App's Compress screen (its drop zone and Compress button); until it is part of the
# build the step says so and the run goes on.
compress_by_drop() {
  local folder=$WORK/photos
  if [ ! -d "$(dirname "${BASH_SOURCE[0]}")/../../../app/features/compression/screens" ]; then
    echo "step left out: compress by drop needs App's Compress screen, which this build does not have"
    return 0
  fi
  mkdir -p "$folder"
  for i in 1 2 3; do
    convert -size 320x240 "plasma:fractal" -seed "$i" "$folder/photo-$i.png" 2>/dev/null ||
      convert -size 320x240 gradient:blue-yellow "$folder/photo-$i.png"
  done
  drop_folder "$folder"
  shot dropped
}
