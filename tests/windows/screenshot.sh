#!/usr/bin/env bash
# Takes the pictures of quarnel.exe under Wine in docs/screenshots (the main page and the About
# page), on a virtual display under a window manager so the title bar shows:
#   xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
#     tests/windows/with-wine.sh build-win/wine tests/windows/screenshot.sh build-win/bin/quarnel.exe docs/screenshots
# Needs xdotool and imagemagick's import. The program is closed through its window afterwards,
# so it removes what it extracted.
set -euo pipefail
program=$1
out=$2

wine "$program" &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Quarnelv3 by Tovendi$' 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
  kill -TERM "$pid"
  echo "the main window did not appear" >&2
  exit 1
fi
sleep 2 # let it finish drawing
import -frame -window "$window" "$out/windows-main-window.png"
xdotool windowactivate --sync "$window" key ctrl+Next # the About tab
sleep 1
import -frame -window "$window" "$out/windows-about-page.png"
wmctrl -ic "$window" # a polite close: the window manager asks the program
wait "$pid"
