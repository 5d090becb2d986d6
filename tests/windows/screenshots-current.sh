#!/usr/bin/env bash
# Checks that the pictures of quarnel.exe in docs/screenshots still show the program as it is:
# takes them again (screenshot.sh) and compares each with the one in the folder. Runs inside
# with-wine.sh on a display with a window manager, as screenshot.sh does.
#   screenshots-current.sh QUARNEL-EXE SCREENSHOTS-FOLDER
# Wine draws the same window the same way, pixel for pixel, on the same system. A difference in
# more than 0.5% of the pixels (each allowed 2% in colour, for font smoothing) means the pictures
# are out of date: take them again with screenshot.sh. A page drawn 245 grey instead of white
# differs by 4%.
set -euo pipefail
program=$1
folder=$2
here=$(dirname "$0")
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

"$here/screenshot.sh" "$program" "$fresh"
status=0
for picture in windows-main-window.png windows-about-page.png; do
  kept=$folder/$picture
  read -r width height < <(identify -format '%w %h\n' "$fresh/$picture")
  if [[ $(identify -format '%w %h' "$kept") != "$width $height" ]]; then
    echo "screenshots-current: $picture is $(identify -format '%wx%h' "$kept"), the window now ${width}x$height" >&2
    status=1
    continue
  fi
  # compare prints the number of differing pixels (and exits with 1 when there are any).
  differing=$(compare -metric AE -fuzz 2% "$kept" "$fresh/$picture" null: 2>&1 | awk '{printf "%d", $1}' || true)
  if [[ ! $differing =~ ^[0-9]+$ ]] || ((differing * 200 > width * height)); then
    echo "screenshots-current: $picture differs from the program in $differing of $((width * height)) pixels" >&2
    status=1
  fi
done
((status == 0)) && echo "screenshots-current: the pictures show the program as it is"
exit "$status"
