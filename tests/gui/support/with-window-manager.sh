#!/usr/bin/env bash
# Runs a command on the current X display under a real window manager, as on a user's desktop:
# starts openbox when no window manager is running yet, and stops it afterwards.
#   with-window-manager.sh COMMAND [ARGS...]
set -uo pipefail

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

started=""
config=""
if ! wm_running; then
  # The settings of the test user's own desktop stay out of the measurements.
  config=$(mktemp -d)
  # A display that has only just come up can refuse the first connection on a busy machine, so
  # openbox gets a few tries.
  for attempt in 1 2 3 4 5; do
    XDG_CONFIG_HOME=$config openbox --sm-disable >"$config/log" 2>&1 &
    started=$!
    for _ in $(seq 600); do # up to half a minute on a busy machine
      wm_running && break
      kill -0 "$started" 2>/dev/null || break
      sleep 0.05
    done
    wm_running && break
    kill "$started" 2>/dev/null
    wait "$started" 2>/dev/null
    echo "with-window-manager: openbox did not start on $DISPLAY (try $attempt):" >&2
    cat "$config/log" >&2
    sleep 2
  done
  if ! wm_running; then
    rm -rf "$config"
    exit 1
  fi
fi

# Without a session bus GTK complains on every settings change; keep the log readable.
export GSETTINGS_BACKEND=memory
"$@"
status=$?

if [ -n "$started" ]; then
  kill "$started" 2>/dev/null
  wait "$started" 2>/dev/null
  # openbox clears the root property on exit; the next command starts its own.
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  rm -rf "$config"
fi
exit "$status"
