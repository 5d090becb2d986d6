#!/usr/bin/env bash
# Takes a picture of the main window as it opens.
#   xvfb-run -a -s "-screen 0 640x400x24" tests/gui/shell/screenshot.sh <quarnel> <out.png>
# Needs xdotool and imagemagick's import. The program gets a temporary folder of its own and is
# closed with SIGTERM afterwards, so it leaves nothing behind.
set -euo pipefail
program=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

TMPDIR=$tmp "$program" &
pid=$!
window=""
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
import -window "$window" "$out"
kill -TERM "$pid"
wait "$pid"
