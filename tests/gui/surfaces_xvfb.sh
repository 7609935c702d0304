#!/usr/bin/env bash
# Builds a scene of two surfaces in the real program as a person would, on an X server of its own
# (Xvfb, the xcb platform): opens the surfaces' section, clicks Add, types a plane that cuts the
# torus into the new surface's boxes and names it, chooses exact depth in the view window's menu
# and clicks Start; then takes the command that Copy as Command puts on the clipboard, runs it
# with penumbrix-render and checks that the view window shows that picture pixel for pixel.
# Usage: surfaces_xvfb.sh PENUMBRIX PENUMBRIX-RENDER WORK-FOLDER
# Exits 77 (skipped) when no X server can be started here or a tool is missing.
set -u
program=$1
render=$2
work=$3

# shellcheck source=xvfb_person.sh
. "$(dirname "$0")/xvfb_person.sh"
run_on_own_x_server "$work" xvfb-run xdotool xclip import convert compare -- "$@"

texts=$work/texts.txt
start_program "$program" "$texts"

# Alt+S opens the surfaces' section below the form; Add stands right of its list.
xdotool windowfocus --sync "$panel"
xdotool key alt+s
sleep 0.3
xdotool mousemove --window "$panel" 265 291 click 1
sleep 0.3
# The new surface is selected, and the boxes edit it: a plane that falls from above the torus at
# its back to below it in front, its upper side facing the eye.
type_into 200 17 's'
type_into 200 43 'r'
type_into 200 69 '-0.5*r'
type_into 300 115 '-7'
type_into 345 115 '7'
type_into 300 141 '-7'
type_into 345 141 '7'
type_into 117 264 '20'
type_into 316 340 'plane'

# The view window's menu, from its top: Save Picture, Copy Picture, Reset View, Export Mesh and
# Depth (Return to Drag Start is disabled before a drag); in Depth, Exact below Painter's order.
choose_in_view_menu Down Down Down Down Down Right Down Return
sleep 0.2
xdotool mousemove --window "$panel" 345 238 click 1
tries=0
until [ -f "$texts" ]; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || fail "Start: no run ended"
  sleep 0.1
done

# Copy as Command is the fourth entry from the bottom: above the Gallery, Antialias and Help.
choose_in_view_menu Up Up Up Up Return
tries=0
until command=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$command" ]; do
  tries=$((tries + 1))
  [ $tries -lt 50 ] || fail "Copy as Command: nothing came on the clipboard"
  sleep 0.1
done
echo "the clipboard holds: $command"
for part in '--depth exact' '--add-surface' '--name plane' "--z '-0.5*r'" '--segm 20' \
  ' -o penumbrix.png'; do
  case $command in
    *"$part"*) ;;
    *) fail "Copy as Command: the command has no '$part'" ;;
  esac
done
case $command in
  "penumbrix-render "*) ;;
  *) fail "Copy as Command: the command does not begin with penumbrix-render" ;;
esac

# The command's words as the shell reads them, run with this build's renderer in the work
# folder, where it writes penumbrix.png.
words=()
eval "words=(${command#penumbrix-render })"
(cd "$work" && "$render" "${words[@]}" >/dev/null) || fail "the copied command ended with an error"
expect_view_shows exact "$work/penumbrix.png" "the picture of the copied command"

# The crossing is in view: painter's order draws the same scene otherwise.
(cd "$work" && "$render" "${words[@]}" --depth painter -o painter.png >/dev/null) ||
  fail "the copied command in painter's order"
[ "$(compare -metric AE "$work/penumbrix.png" "$work/painter.png" null: 2>&1)" != 0 ] ||
  fail "exact depth and painter's order draw the same picture of the two surfaces"
echo "the view window shows the two surfaces of the copied command with exact depth"
