#!/usr/bin/env bash
# Steers the real program as a person would, on an X server of its own (Xvfb, the xcb platform):
# drags in the view window with the mouse, Shift+drags, turns the wheel, presses Home and R,
# moves the picture window with a middle drag and Ctrl+wheel, steers with the arrows and +, and
# after each step grabs the view window from the screen and checks that it shows, pixel for
# pixel, what penumbrix-render draws from the texts the edit boxes then hold, and that the boxes
# moved by the amounts the mouse did; types a definition on the panel that a formula reads; then
# opens a scene of the gallery from the right-click menu.
# Usage: drag_xvfb.sh PENUMBRIX PENUMBRIX-RENDER WORK-FOLDER
# Exits 77 (skipped) when no X server can be started here or a tool is missing.
set -u
program=$1
render=$2
work=$3
# shellcheck source=xvfb_person.sh
. "$(dirname "$0")/xvfb_person.sh"
run_on_own_x_server "$work" xvfb-run xdotool import convert compare -- "$@"

texts=$work/texts.txt
start_program "$program" "$texts"

# Right by 60 and down by 40 pixels, half a degree a pixel: the eye goes 30 degrees the other way
# round and 20 degrees up.
drag 100 100 60 40
expect_shown drag --alfa-view=340 --beta-view=50 --dist=25 --alfa-light=40 --beta-light=20

xdotool keydown shift
drag 300 200 -40 20
xdotool keyup shift
expect_shown shift-drag --alfa-view=340 --beta-view=50 --alfa-light=20 --beta-light=10

# Two notches away from the user bring the eye nearer: 25 / 1.1 / 1.1, to three digits.
xdotool mousemove --window "$view" 250 175 click 4 click 4
expect_shown wheel --dist=20.6 --alfa-view=340

# Home: back to the angles the last drag began from; R: the default view, distance and light.
xdotool windowfocus --sync "$view"
xdotool key Home
expect_shown home --alfa-view=340 --beta-view=50 --alfa-light=40 --beta-light=20 --dist=20.6
xdotool key r
expect_shown reset --alfa-view=10 --beta-view=30 --dist=25 --alfa-light=40 --beta-light=20

# A middle drag by a fifth of the picture each way moves the picture window a fifth the other
# way: 19 / 5 across and 13.3 / 5 up, the top limit following.
drag 100 100 101 71 2
expect_shown pan --x1=-15.8 --x2=3.2 --y1=-4.34
# Two notches of the wheel away from the user with Ctrl held magnify 1.25 times each about the
# point under the cursor, the canvas point (252, 177), with the limits to thousandths.
xdotool mousemove --window "$view" 250 175 keydown ctrl click 4 click 4 keyup ctrl
expect_shown zoom --x1=-12.387 --x2=-0.227 --y1=-1.939
# The arrows turn the view 5 degrees a press as a drag their way would, Shift+arrows the light,
# + brings the eye nearer as a notch of the wheel.
xdotool windowfocus --sync "$view"
xdotool key Left Left Up shift+Right plus
expect_shown keys --alfa-view=20 --beta-view=25 --alfa-light=45 --dist=22.7 --x1=-12.387
# A definition, typed on the panel as a person would: Alt+D opens the definitions' section with
# the keyboard in its box; Shift+Tab goes back to the z formula, rewritten to read it; F5 draws.
xdotool windowfocus --sync "$panel"
xdotool key alt+d
sleep 0.3
xdotool type --delay 20 'a = 3'
xdotool key shift+Tab ctrl+a
xdotool type --delay 20 'a*sin(s)'
xdotool key F5
expect_shown definitions '--define=a = 3' '--z=a*sin(s)'

# The gallery through the right-click menu, with the keys: the last entry is Help, above it
# Antialias and above that the Gallery, which lists the scenes in the order of their file names;
# a Down for each scene before the Klein bottle reaches it.
scenes=$(dirname "$0")/../../scenes
scene=$scenes/klein-bottle.toml
klein_x=$(sed -n "s/^x = '\(.*\)'$/\1/p" "$scene")
keys=(Up Up Up Right)
for file in $(cd "$scenes" && printf '%s\n' *.toml | LC_ALL=C sort); do
  [ "${file##*/}" = klein-bottle.toml ] && break
  keys+=(Down)
done
choose_in_view_menu "${keys[@]}" Return
expect_shown gallery "--x=$klein_x" --segm=120 --right-color=170,220,170
grep -q -- '^--define=' "$texts" && fail "gallery: the scene kept the definitions typed before it"
echo "the view window followed the mouse, the keys and the gallery menu"
