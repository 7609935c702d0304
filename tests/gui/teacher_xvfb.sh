#!/usr/bin/env bash
# A lesson prepared in the real program as a teacher would, on an X server of its own (Xvfb, the
# xcb platform): draws the default scene, types a helicoid and its view into the boxes and
# presses Fit, which must frame the surface; maximises the view window, which must keep the
# fitted window in view, and restores it, which must give the fitted window back; makes a typo,
# presses Start and dismisses the error box, with the last picture still shown, dimmed; fixes
# the typo; pans with a middle drag, zooms with Ctrl+wheel and turns with the arrows; and undoes
# everything with Ctrl+Z. After each step the view window must show, pixel for pixel, what
# penumbrix-render draws from the texts the edit boxes then hold.
# Usage: teacher_xvfb.sh PENUMBRIX PENUMBRIX-RENDER WORK-FOLDER
# Exits 77 (skipped) when no X server can be started here or a tool is missing.
set -u
program=$1
render=$2
work=$3
# shellcheck source=xvfb_person.sh
. "$(dirname "$0")/xvfb_person.sh"
run_on_own_x_server "$work" xvfb-run xdotool import convert compare awk -- "$@"

texts=$work/texts.txt
start_program "$program" "$texts"

# The texts of the edit boxes of the last run, one option a line ("--x1=-12").
last_texts() { cat "$texts" 2>/dev/null; }

# The value of OPTION ("--x1") in the last run's texts.
box_value() { sed -n "s/^$1=//p" "$texts"; }

# Waits until a run has written other texts than BEFORE, and then until no run follows for half
# a second, so that a step that starts several runs has ended.
await_other_texts() {
  local step=$1 before=$2 tries=0 settled
  until [ "$(last_texts)" != "$before" ]; do
    tries=$((tries + 1))
    [ $tries -lt 150 ] || fail "$step: no run wrote other texts than before"
    sleep 0.1
  done
  for _ in $(seq 1 20); do
    settled=$(last_texts)
    sleep 0.5
    [ "$(last_texts)" = "$settled" ] && return
  done
  fail "$step: the runs did not settle"
}

# Waits until the last run's texts are WANTED.
await_texts() {
  local step=$1 wanted=$2 tries=0
  until [ "$(last_texts)" = "$wanted" ]; do
    tries=$((tries + 1))
    [ $tries -lt 150 ] || fail "$step: the boxes hold $(tr '\n' ' ' <"$texts"), not $3"
    sleep 0.1
  done
}

# Waits until the view window shows dimmed.png of the work folder, the last finished picture
# washed out towards grey, to within the rounding of the blend.
expect_dimmed() {
  local step=$1 differing
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    import -window "$view" "$work/$step-screen.png"
    convert "$work/$step-screen.png" -crop 500x350+0+0 +repage "$work/$step-screen-area.png"
    differing=$(compare -metric AE -fuzz 1% "$work/$step-screen-area.png" "$work/dimmed.png" \
      null: 2>&1)
    [ "$differing" = 0 ] && { echo "$step: the view shows the last picture, dimmed"; return; }
    sleep 0.2
  done
  fail "$step: $differing pixels of the view window are not the last picture dimmed"
}

# Succeeds when the awk CONDITION holds for the numbers given as a, b, c ...
holds_for() {
  local condition=$1
  shift
  awk -v list="$*" "BEGIN { split(list, v, \" \"); a = v[1]; b = v[2]; c = v[3]; d = v[4];
    e = v[5]; f = v[6]; g = v[7]; h = v[8]; exit !($condition) }"
}

# The picture window of the last run as "x1 x2 y1 y2", its top from the aspect of the canvas.
drawn_window() {
  local width=${canvas_size%x*} height=${canvas_size#*x}
  awk -v x1="$(box_value --x1)" -v x2="$(box_value --x2)" -v y1="$(box_value --y1)" \
    -v w="$width" -v h="$height" 'BEGIN { printf "%.9g %.9g %.9g %.9g", x1, x2, y1,
      y1 + (x2 - x1) * h / w }'
}

# Clicks the panel's Start button.
press_start() { xdotool mousemove --window "$panel" 345 238 click 1; }

# The default scene, drawn with Start: the state that undoing everything returns to.
press_start
expect_shown start --x1=-12 --x2=7 --y1=-7 --alfa-view=10 '--x=sin(r)*(4+2*cos(s))'
cp "$work/start-screen-area.png" "$work/start-grab.png"
start_texts=$(last_texts)

# The helicoid, seen from behind and above, with the light low.
type_into 200 17 's*cos(r)'
type_into 200 43 's*sin(r)'
type_into 200 69 'r/2'
type_into 117 115 '150'
type_into 117 141 '52.5'
type_into 117 238 '20'
type_into 299 115 '0'
type_into 345 115 '4*PI'
type_into 299 141 '-3'
type_into 345 141 '3'
xdotool mousemove --window "$panel" 345 212 click 1
await_other_texts fit "$start_texts"
expect_shown fit '--x=s*cos(r)' --alfa-view=150 --beta-view=52.5 --r2=4*PI --s1=-3
fitted_texts=$(last_texts)
cp "$work/fit-screen-area.png" "$work/fit-grab.png"
read -r fx1 fx2 fy1 fy2 <<<"$(drawn_window)"
echo "Fit set the window x $fx1 .. $fx2, y $fy1 .. $fy2"

# The surface's pixels are those that change when only the surface is drawn in another colour,
# the floor keeping its tiles; their bounding box must span two thirds of the picture at least
# one way, the way the surface is tighter in it.
options=()
while IFS= read -r line; do options+=("$line"); done <"$texts"
"$render" "${options[@]}" --right-color=255,0,0 --wrong-color=255,0,0 \
  '--floor-colors=#c8c8ff,#ffffc8' -o "$work/fit-red.png" >/dev/null || fail "fit: penumbrix-render"
convert "$work/fit-red.png" -crop "$canvas_size+2+2" +repage "$work/fit-red-area.png"
compare -metric AE -highlight-color white -lowlight-color black "$work/fit-grab.png" \
  "$work/fit-red-area.png" "$work/fit-surface.png" 2>/dev/null
read -r sw sh <<<"$(convert "$work/fit-surface.png" -trim -format '%w %h' info:)"
holds_for 'a / 500 >= 2 / 3 || b / 350 >= 2 / 3' "$sw" "$sh" ||
  fail "fit: the surface spans only $sw x $sh pixels of 500 x 350"
echo "fit: the surface spans $sw x $sh pixels of 500 x 350"

# Maximised without a window manager: the whole screen, above the panel, the status line at its
# foot.
xdotool windowmove --sync "$view" 0 0 windowsize --sync "$view" 1024 768 windowraise "$view"
canvas_size=1024x748
await_other_texts maximise "$fitted_texts"
expect_view_shows_texts maximise
read -r mx1 mx2 my1 my2 <<<"$(drawn_window)"
echo "maximised, the window is x $mx1 .. $mx2, y $my1 .. $my2"
# The fitted window whole, and centred to within a pixel of the new canvas.
holds_for 'a <= e && b >= f && c <= g && d >= h' "$mx1" "$mx2" "$my1" "$my2" \
  "$fx1" "$fx2" "$fy1" "$fy2" || fail "maximise: the window does not contain the fitted one"
holds_for '(a + b - e - f) ^ 2 <= ((b - a) / 1024) ^ 2 && (c + d - g - h) ^ 2 <= ((d - c) / 748) ^ 2' \
  "$mx1" "$mx2" "$my1" "$my2" "$fx1" "$fx2" "$fy1" "$fy2" ||
  fail "maximise: the fitted window is not centred in the new one"

# Restored, the boxes hold the fitted texts again, exactly.
xdotool windowsize --sync "$view" 500 370 windowmove --sync "$view" 410 30
canvas_size=500x350
await_texts restore "$fitted_texts" "the fitted texts"
expect_view_shows_texts restore

# A typo: the bracket of cos is not closed. While the error box is up and after it, the view
# shows the fitted picture dimmed: 40% of it over a grey of 160.
convert "$work/fit-grab.png" -evaluate multiply 0.4 -evaluate add 37.647% "$work/dimmed.png"
type_into 200 17 's*cos(r'
press_start
error_box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)
[ -n "$error_box" ] || fail "typo: no error box appeared"
expect_dimmed typo-error-box
xdotool windowfocus --sync "$error_box" key Return
tries=0
while xdotool search --onlyvisible --name '^Error$' >/dev/null; do
  tries=$((tries + 1))
  [ $tries -lt 30 ] || fail "typo: Return did not dismiss the error box"
  sleep 0.1
done
expect_dimmed typo-dismissed

type_into 200 17 's*cos(r)'
press_start
await_texts fixed "$fitted_texts" "the fitted texts"
expect_view_shows_texts fixed

# A middle drag by a fifth of the picture each way moves the window a fifth the other way.
before=$(last_texts)
drag 100 100 101 71 2
await_other_texts pan "$before"
expect_view_shows_texts pan
read -r px1 px2 py1 py2 <<<"$(drawn_window)"
holds_for '((a - e) / (f - e) + 0.2) ^ 2 < 0.01 ^ 2 && ((c - g) / (h - g) - 0.2) ^ 2 < 0.01 ^ 2' \
  "$px1" "$px2" "$py1" "$py2" "$fx1" "$fx2" "$fy1" "$fy2" ||
  fail "pan: the window moved from x $fx1, y $fy1 to x $px1, y $py1"

# Two notches of the wheel away from the user with Ctrl held magnify 1.25 times each.
before=$(last_texts)
xdotool mousemove --window "$view" 250 175 keydown ctrl click 4 click 4 keyup ctrl
await_other_texts zoom "$before"
expect_view_shows_texts zoom
read -r zx1 zx2 _ _ <<<"$(drawn_window)"
holds_for '((b - a) * 1.5625 / (d - c) - 1) ^ 2 < 0.01 ^ 2' "$zx1" "$zx2" "$px1" "$px2" ||
  fail "zoom: the window's width went from $px1 .. $px2 to $zx1 .. $zx2"

# The arrows turn the view 5 degrees a press, as a drag their way would.
before=$(last_texts)
xdotool windowfocus --sync "$view"
xdotool key Left Left Up
await_other_texts keys "$before"
expect_shown keys --alfa-view=160 --beta-view=47.5

# Ctrl+Z, pressed more often than there were steps, takes every one back.
xdotool windowfocus --sync "$view"
for _ in $(seq 1 40); do
  xdotool key ctrl+z
  sleep 0.05
done
await_texts undo "$start_texts" "the starting texts"
expect_view_shows_texts undo
cmp -s "$work/undo-screen-area.png" "$work/start-grab.png" ||
  [ "$(compare -metric AE "$work/undo-screen-area.png" "$work/start-grab.png" null: 2>&1)" = 0 ] ||
  fail "undo: the picture is not the starting one"
echo "the lesson went from the default scene to the helicoid and back"
