#!/usr/bin/env bash
# Takes the pictures in docs/screenshots, under a window manager so the title bar shows:
#   xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
#     tests/gui/shell/screenshot.sh <quarnel> <out-folder>
# In the light theme at font scale 1.0: the main window, the About page and the open-file dialog;
# in the dark theme (Adwaita-dark) and at font scale 2 the main window and the About page again.
# Needs xdotool and imagemagick's import. The program gets a temporary folder of its own and is
# closed with SIGTERM after each round, so it leaves nothing.
set -euo pipefail
program=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shoot THEME SCALE SUFFIX WITH_DIALOG
shoot() {
  GTK_THEME=$1 GDK_DPI_SCALE=$2 TMPDIR=$tmp "$program" /home/user/phone/sys/bin/app.exe &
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
  import -frame -window "$window" "$out/main-window$3.png"
  xdotool key ctrl+Next # the About tab
  sleep 0.7
  import -frame -window "$window" "$out/about-page$3.png"
  if [ "$4" = yes ]; then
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
    [ -n "$dialog" ] && import -frame -window "$dialog" "$out/open-file-dialog$3.png"
  fi
  kill -TERM "$pid"
  wait "$pid"
}

shoot Adwaita 1.0 "" yes
shoot Adwaita:dark 1.0 "-dark" no
shoot Adwaita 2.0 "-scale-2" no
