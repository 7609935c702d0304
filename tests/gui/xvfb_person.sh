# shellcheck shell=bash
# Sourced by the person-like tests, which drive the real program on an X server of their own
# (Xvfb, the xcb platform) with xdotool and grab the screen with ImageMagick.

screen="-screen 0 1024x768x24"

fail() {
  echo "FAILED: $*"
  exit 1
}

# Runs the calling script again under xvfb-run with the arguments it was given, or exits 77
# (skipped) when a tool is missing or no X server can be started here; inside, returns.
# Usage: run_on_own_x_server WORK-FOLDER TOOL... -- ARGUMENT...
run_on_own_x_server() {
  [ "${PERSON_XVFB_INSIDE:-}" = 1 ] && return
  local work=$1
  shift
  while [ "$1" != -- ]; do
    if ! command -v "$1" >/dev/null 2>&1; then
      echo "SKIPPED: $1 is not installed (scripts/setup installs it)"
      exit 77
    fi
    shift
  done
  shift
  if ! xvfb-run -a -s "$screen" true >/dev/null 2>&1; then
    echo "SKIPPED: no X server could be started with xvfb-run"
    exit 77
  fi
  mkdir -p "$work"
  PERSON_XVFB_INSIDE=1 QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "$screen" "$0" "$@"
}

# shellcheck disable=SC2034 # view and panel are for the tests that source this
# Starts the program, which writes the boxes' texts to TEXTS after every run, with no texts and
# no pictures of an earlier test left in TEXTS' folder; ends it when the test ends. Sets view to
# the view window "Penumbrix" and panel to the control panel, once both are on the screen.
# Usage: start_program PENUMBRIX TEXTS
start_program() {
  rm -f "$2" "$(dirname "$2")"/*.png
  "$1" --texts-after-run "$2" &
  program_pid=$!
  trap 'kill "$program_pid" 2>/dev/null' EXIT
  view=$(timeout 20 xdotool search --sync --onlyvisible --name '^Penumbrix$' | head -n 1)
  [ -n "$view" ] || fail "the view window did not appear"
  panel=$(timeout 20 xdotool search --sync --onlyvisible --name 'Control Panel$' | head -n 1)
  [ -n "$panel" ] || fail "the control panel is not on the screen"
}

# The size of the view window's canvas area, which the picture is 5 pixels wider and taller than.
canvas_size=500x350

# Waits until the grabbed canvas area of the view window equals the same area of PICTURE, a
# picture drawn by penumbrix-render. The window has no frame here: its client area starts at the
# window's corner and shows the canvas from its third column and row on. The grab is left in
# STEP-screen-area.png beside PICTURE.
# Usage: expect_view_shows STEP PICTURE WHAT
expect_view_shows() {
  local step=$1 picture=$2 what=$3
  local folder
  folder=$(dirname "$picture")
  convert "$picture" -crop "$canvas_size+2+2" +repage "$folder/$step-expected-area.png"
  local differing
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    import -window "$view" "$folder/$step-screen.png"
    convert "$folder/$step-screen.png" -crop "$canvas_size+0+0" +repage \
      "$folder/$step-screen-area.png"
    differing=$(compare -metric AE "$folder/$step-screen-area.png" \
      "$folder/$step-expected-area.png" null: 2>&1)
    [ "$differing" = 0 ] && { echo "$step: the screen shows $what"; return; }
    sleep 0.2
  done
  fail "$step: $differing pixels of the view window differ from penumbrix-render's picture"
}

# Right-clicks in the view window at X, Y and walks its menu with the keys, a pause after each as
# a hand would make; the menu skips entries that are disabled.
# Usage: walk_view_menu_from X Y KEY...
walk_view_menu_from() {
  xdotool mousemove --window "$view" "$1" "$2" click 3
  sleep 0.5
  shift 2
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

# The same, right-clicking left of the view window's middle.
# Usage: choose_in_view_menu KEY...
choose_in_view_menu() {
  walk_view_menu_from 190 170 "$@"
}

# A drag with the left button (or BUTTON: 2 is the middle one) in the view window in small
# steps, as a hand moves, from X, Y by DX, DY pixels.
# Usage: drag X Y DX DY [BUTTON]
drag() {
  local x=$1 y=$2 dx=$3 dy=$4 button=${5:-1} steps=12 i
  xdotool mousemove --window "$view" "$x" "$y" mousedown "$button"
  for i in $(seq 1 $steps); do
    xdotool mousemove --window "$view" $((x + dx * i / steps)) $((y + dy * i / steps))
    sleep 0.02
  done
  xdotool mouseup "$button"
}

# Clicks into a control of the panel, at a point inside it (the panel's own coordinates), and
# types TEXT over what it held.
# Usage: type_into X Y TEXT
type_into() {
  local x=$1 y=$2 text=$3
  xdotool mousemove --window "$panel" "$x" "$y" click 1
  sleep 0.1
  xdotool key ctrl+a
  xdotool type --delay 20 -- "$text"
}

# The tests that follow read the texts file start_program was given, as texts, and draw with the
# renderer in render.

# The last run's texts hold every option given ("--alfa-view=340").
# shellcheck disable=SC2154 # texts is the caller's
holds() {
  [ -f "$texts" ] || return 1
  local want
  for want in "$@"; do grep -qxF -- "$want" "$texts" || return 1; done
}

# Waits until the view window shows penumbrix-render's picture of the last run's texts, at the
# canvas area's size.
# shellcheck disable=SC2154 # texts, render and work are the caller's
expect_view_shows_texts() {
  local step=$1 options=() line
  while IFS= read -r line; do options+=("$line"); done <"$texts"
  "$render" "${options[@]}" "--size=$canvas_size" -o "$work/$step-expected.png" >/dev/null ||
    fail "$step: penumbrix-render"
  expect_view_shows "$step" "$work/$step-expected.png" "the picture of the boxes' texts"
}

# Waits until the last run's texts hold the expected values ("--alfa-view=340" ...), then until
# the view window shows penumbrix-render's picture of those texts.
# Usage: expect_shown STEP OPTION=VALUE...
expect_shown() {
  local step=$1
  shift
  local tries=0
  until holds "$@"; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || fail "$step: the boxes hold $(tr '\n' ' ' <"$texts" 2>/dev/null), not $*"
    sleep 0.1
  done
  expect_view_shows_texts "$step"
}
