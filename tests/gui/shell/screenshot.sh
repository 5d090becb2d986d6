#!/usr/bin/env bash
# Takes the pictures in docs/screenshots, under a window manager so the title bar shows:
#   xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
#     tests/gui/shell/screenshot.sh <quarnel> <out-folder>
# At font scale 1.0: the main window, the About page and the open-file dialog; at 1.5 the main
# window and the About page again. Needs xdotool and imagemagick's import. The program gets a
# temporary folder of its own and is closed with SIGTERM after each round, so it leaves nothing.
set -euo pipefail
program=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shoot SCALE SUFFIX WITH_DIALOG
shoot() {
  GDK_DPI_SCALE=$1 TMPDIR=$tmp "$program" &
  local pid=$! window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Quarnelv3 by Tovendi$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill -TERM "$pid"
    echo "the main window did not appear" >&2
    exit 1
  fi
  sleep 1 # let it finish drawing
  import -frame -window "$window" "$out/main-window$2.png"
  xdotool key ctrl+Next # the About tab
  sleep 0.7
  import -frame -window "$window" "$out/about-page$2.png"
  if [ "$3" = yes ]; then
    xdotool key ctrl+Prior
    sleep 0.3
    xdotool key Tab Tab Tab space # "Open file"
    local dialog=""
    for _ in $(seq 50); do
      dialog=$(xdotool search --name '^Select file\.\.\.$' 2>/dev/null | head -1 || true)
      [ -n "$dialog" ] && break
      sleep 0.1
    done
    sleep 1
    [ -n "$dialog" ] && import -frame -window "$dialog" "$out/open-file-dialog$2.png"
  fi
  kill -TERM "$pid"
  wait "$pid"
}

shoot 1.0 "" yes
shoot 1.5 "-scale-1.5" no
