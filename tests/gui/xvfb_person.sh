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

# Waits until the grabbed canvas area of the view window equals the same area of PICTURE, a
# picture drawn by penumbrix-render. The window has no frame here: its client area starts at the
# window's corner and shows the canvas from its third column and row on.
# Usage: expect_view_shows STEP PICTURE WHAT
expect_view_shows() {
  local step=$1 picture=$2 what=$3
  local folder
  folder=$(dirname "$picture")
  convert "$picture" -crop 500x350+2+2 +repage "$folder/$step-expected-area.png"
  local differing
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    import -window "$view" "$folder/$step-screen.png"
    convert "$folder/$step-screen.png" -crop 500x350+0+0 +repage "$folder/$step-screen-area.png"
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
