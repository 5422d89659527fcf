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
}

# The first-run tour's coach marks cover the window after the onboarding; its "SKIP" sits
# at the window's top right. Until the tour shows, that spot is bare page, so a click there
# early does nothing and is tried again.
SKIP_BUTTON_X=1040
SKIP_BUTTON_Y=39

skip_tutorial() {
  local store=$XDG_CONFIG_HOME/Sablefin/preferences.json
  sleep 1  # the fade to the main layout and the tour's first frame
  shot tutorial
  for _ in $(seq 20); do
    grep -q '"hasSeenMainTutorial": *true' "$store" 2>/dev/null && break
    click "$SKIP_BUTTON_X" "$SKIP_BUTTON_Y"
    for _ in $(seq 10); do grep -q '"hasSeenMainTutorial": *true' "$store" 2>/dev/null && break; sleep 0.1; done
  done
  grep -q '"hasSeenMainTutorial": *true' "$store" 2>/dev/null || fail "the tour did not end on SKIP (no hasSeenMainTutorial in $store)"
  sleep 0.5  # the highlight shrinks away before the layer goes
  echo "tutorial skipped"
}

# The drop zone's centre in the empty Compress screen.
DROP_ZONE_X=669
DROP_ZONE_Y=362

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
  local tx=$((T_X + DROP_ZONE_X)) ty=$((T_Y + DROP_ZONE_Y))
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

# "Compress Images" in the action bar under a filled queue.
COMPRESS_BUTTON_X=741
COMPRESS_BUTTON_Y=704

# A folder of generated images dropped on the drop zone, compressed with the default
# choice (AUTO), and every input found in the output folder as a file that decodes.
compress_by_drop() {
  local folder=$WORK/photos output=$HOME/Pictures/Sablefin/Output
  local store=$XDG_CONFIG_HOME/Sablefin/preferences.json
  mkdir -p "$folder"
  for i in 1 2 3; do
    convert -size 320x240 "plasma:fractal" -seed "$i" "$folder/photo-$i.png" 2>/dev/null ||
      convert -size 320x240 gradient:blue-yellow "$folder/photo-$i.png"
  done
  convert -size 400x300 gradient:red-green -quality 95 "$folder/photo-4.jpg"
  # The screens take PNG, JPEG, WebP and AVIF: a HEIC photo in the folder is passed over
  # (the ten outputs below are all there is).
  convert -size 320x240 gradient:red-blue "$folder/photo-5.heic"
  drop_folder "$folder"
  shot dropped
  click "$COMPRESS_BUTTON_X" "$COMPRESS_BUTTON_Y"
  # With AUTO a PNG comes out as AVIF, WebP and PNG, a JPEG as JPEG; every output is
  # recorded in the history as it lands, so the run is done when all ten are recorded.
  local expected="photo-1.avif photo-1.png photo-1.webp photo-2.avif photo-2.png photo-2.webp
    photo-3.avif photo-3.png photo-3.webp photo-4.jpg"
  local name recorded=0
  for _ in $(seq 600); do
    recorded=$( (grep -o '\\"fileName\\":' "$store" 2>/dev/null || true) | wc -l)
    [ "$recorded" -ge 10 ] && break
    sleep 0.1
  done
  [ "$recorded" -ge 10 ] || fail "the run recorded $recorded of 10 outputs in 60 s: $(output_images "$output" | tr '\n' ' ')"
  sleep 1  # the queue row settles into its done state
  shot compressed
  [ "$(output_images "$output" | wc -l)" -eq 10 ] || fail "not ten outputs: $(output_images "$output" | tr '\n' ' ')"
  local file kind
  for name in $expected; do
    file=$output/photos/$name
    [ -f "$file" ] || fail "no $name in $output/photos: $(output_images "$output" | tr '\n' ' ')"
    kind=$(identify -format '%m' "$file" 2>/dev/null | head -c 4) || fail "$name does not decode"
    case "$name:$kind" in
      *.avif:AVIF | *.avif:HEIC | *.png:PNG | *.webp:WEBP | *.jpg:JPEG) ;;
      *) fail "$name holds $kind data" ;;
    esac
    [ "$(stat -c %s "$file")" -gt 0 ] || fail "$name is empty"
  done
  echo "compressed: ten outputs, each decoding as its own kind"
  [ -z "$(find "$output" -name '.*' -type f)" ] || fail "temporary files were left in $output: $(find "$output" -name '.*' -type f)"
}

output_images() { find "$1" -type f ! -name '.*' 2>/dev/null | sort; }

# The Watch entry of the side bar, and the "Start on Login" switch on its screen.
WATCH_NAV_X=80
WATCH_NAV_Y=155
START_ON_LOGIN_X=1029
START_ON_LOGIN_Y=136

# "Start on Login" switched on writes this program's autostart entry.
start_on_login() {
  local entry=$XDG_CONFIG_HOME/autostart/com.orrindale.sablefin.desktop
  [ ! -e "$entry" ] || fail "an autostart entry exists before the switch: $entry"
  click "$WATCH_NAV_X" "$WATCH_NAV_Y"
  sleep 1  # the screen's cross-fade
  shot watch
  click "$START_ON_LOGIN_X" "$START_ON_LOGIN_Y"
  for _ in $(seq 100); do [ -s "$entry" ] && break; sleep 0.1; done
  [ -s "$entry" ] || fail "no autostart entry at $entry after switching on Start on Login"
  shot start-on-login
  desktop-file-validate "$entry" || fail "the autostart entry does not validate"
  grep -qxF "Exec=$(readlink -f "$BUILD/bin/Sablefin")" "$entry" ||
    grep -qxF "Exec=\"$(readlink -f "$BUILD/bin/Sablefin")\"" "$entry" ||
    fail "the autostart entry starts something else: $(grep '^Exec=' "$entry")"
  echo "Start on Login wrote $entry"
}
