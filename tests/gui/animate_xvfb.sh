#!/usr/bin/env bash
# Moves a parameter and makes an animation in the real program as a person would, on an X server
# of its own (Xvfb, the xcb platform): types a parameter into the definitions, drags its slider
# and checks that the view window shows what penumbrix-render draws with --set of the value the
# slider wrote; then opens Animate... in the view window's menu, checks the parameter, plays the
# preview and pauses it, and exports a GIF of four frames, whose frames ImageMagick counts.
# Usage: animate_xvfb.sh PENUMBRIX PENUMBRIX-RENDER WORK-FOLDER
# Exits 77 (skipped) when no X server can be started here or a tool is missing.
set -u
program=$1
render=$2
work=$3
# shellcheck source=xvfb_person.sh
. "$(dirname "$0")/xvfb_person.sh"
run_on_own_x_server "$work" xvfb-run xdotool import convert compare identify -- "$@"

texts=$work/texts.txt
rm -f "$work"/*.gif
start_program "$program" "$texts"
definition='a = 2 in 1 .. 3'

# The value the last run's definition gave the parameter, once a run has written one.
drawn_value() {
  sed -n 's/^--define=a = \([^ ]*\) in 1 \.\. 3$/\1/p' "$texts" 2>/dev/null
}

# Waits for a run whose value differs from BEFORE and compares the view with penumbrix-render
# given the typed definition and --set of that value.
expect_value_drawn() {
  local step=$1 before=$2 tries=0 value
  until value=$(drawn_value) && [ -n "$value" ] && [ "$value" != "$before" ]; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || fail "$step: no run drew another value than '$before'"
    sleep 0.1
  done
  sleep 0.5
  value=$(drawn_value)
  "$render" "--define=$definition" '--z=a*sin(s)' --set "a=$value" -o "$work/$step-expected.png" \
    >/dev/null || fail "$step: penumbrix-render"
  expect_view_shows "$step" "$work/$step-expected.png" "the picture of --set a=$value"
}

# Alt+D opens the definitions with the keyboard in them; the parameters' area appears below.
xdotool windowfocus --sync "$panel"
xdotool key alt+d
sleep 0.3
xdotool type --delay 20 "$definition"
xdotool key shift+Tab ctrl+a
xdotool type --delay 20 'a*sin(s)'
xdotool key F5
tries=0
until [ "$(drawn_value)" = 2 ]; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || fail "Start: no run drew the parameter"
  sleep 0.1
done

# The slider of the first row stands below the definitions, from x 98 to 248; its handle is in
# the middle for the value in the middle of the range. A drag to the right by 40 pixels.
slider_y=365
xdotool mousemove --window "$panel" 173 $slider_y mousedown 1
for x in $(seq 177 4 213); do
  xdotool mousemove --window "$panel" "$x" $slider_y
  sleep 0.03
done
xdotool mouseup 1
expect_value_drawn slider 2

# Animate... in the view window's menu: below Save Picture, Copy Picture, Reset View, Export
# Mesh, Depth, Shading, Parameter lines, Colour by, Colour map, Colour both sides, Colour bars,
# Axes and Title and Axis Names.
choose_in_view_menu Down Down Down Down Down Down Down Down Down Down Down Down Down Down Return
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Animate$' | head -n 1)
[ -n "$dialog" ] || fail "the Animate dialog did not appear"
xdotool windowfocus --sync "$dialog"
sleep 0.3
# The list has the keyboard, on its first name, the parameter; Space checks it. Tab goes on to
# the frames, the rate, the loop and the format, where G chooses GIF.
xdotool key space Tab ctrl+a
xdotool type --delay 20 '4'
xdotool key Tab Tab Tab g
sleep 0.2
before=$(drawn_value)
xdotool key alt+p
sleep 1
xdotool key alt+p
expect_value_drawn preview "$before"

# Export asks for the file in a file dialog, with the name it proposes selected.
xdotool windowfocus --sync "$dialog"
xdotool key alt+e
chooser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Export Animation$' | head -n 1)
[ -n "$chooser" ] || fail "the file dialog did not appear"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/turn.gif"
xdotool key Return
tries=0
until [ -f "$work/turn.gif" ]; do
  tries=$((tries + 1))
  [ $tries -lt 200 ] || fail "Export: no file was written"
  sleep 0.1
done
sleep 0.5
frames=$(identify "$work/turn.gif" | wc -l)
[ "$frames" = 4 ] || fail "Export: ImageMagick counts $frames frames, not 4"
echo "the slider drew what --set draws, and the export wrote a GIF of 4 frames"
