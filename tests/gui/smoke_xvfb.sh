#!/bin/sh
# Starts the real program on an X server of its own (Xvfb, the xcb platform), lets it click Start
# and take a picture of the screen, and checks that the view window shows the core's picture.
# Exits 77 (skipped) when no X server can be started here.
set -u
program=$1
check=$2
shot=$3
screen="-screen 0 1024x768x24"

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (scripts/setup installs xvfb)"
  exit 77
fi
if ! xvfb-run -a -s "$screen" true >/dev/null 2>&1; then
  echo "SKIPPED: no X server could be started with xvfb-run"
  exit 77
fi

rm -f "$shot"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "$screen" "$program" --screenshot "$shot" || {
  echo "FAILED: penumbrix --screenshot ended with an error"
  exit 1
}
exec "$check" "$shot"
