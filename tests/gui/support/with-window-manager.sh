#!/usr/bin/env bash
# Runs a command on the current X display under a real window manager, as on a user's desktop:
# starts one (openbox unless named) when no window manager is running yet, and stops it afterwards.
#   with-window-manager.sh [--window-manager openbox|metacity|xfwm4] COMMAND [ARGS...]
set -uo pipefail

manager=openbox
named=""
if [[ ${1:-} == --window-manager ]]; then
  manager=${2:?with-window-manager: --window-manager needs a name}
  named=yes
  shift 2
fi
case $manager in
  openbox) start_manager=(openbox --sm-disable) ;;
  metacity) start_manager=(metacity --sm-disable --no-composite) ;;
  xfwm4) start_manager=(xfwm4 --sm-client-disable --compositor=off) ;;
  *)
    echo "with-window-manager: unknown window manager $manager" >&2
    exit 2
    ;;
esac
# Without a session bus GTK (and metacity) complain on every settings change; keep the log readable.
export GSETTINGS_BACKEND=memory

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wm_name() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{print $NF}')
  xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p' | tr '[:upper:]' '[:lower:]'
}

# A test that asks for one window manager must not quietly run under another.
if [[ -n $named ]] && wm_running && [[ $(wm_name) != "$manager" ]]; then
  echo "with-window-manager: $(wm_name) runs on $DISPLAY, not $manager (use a display of its own)" >&2
  exit 1
fi

started=""
config=""
if ! wm_running; then
  # The settings of the test user's own desktop stay out of the measurements.
  config=$(mktemp -d)
  # A display that has only just come up can refuse the first connection on a busy machine, so
  # the window manager gets a few tries.
  for attempt in 1 2 3 4 5; do
    XDG_CONFIG_HOME=$config "${start_manager[@]}" >"$config/log" 2>&1 &
    started=$!
    for _ in $(seq 600); do # up to half a minute on a busy machine
      wm_running && break
      kill -0 "$started" 2>/dev/null || break
      sleep 0.05
    done
    wm_running && break
    kill "$started" 2>/dev/null
    wait "$started" 2>/dev/null
    echo "with-window-manager: $manager did not start on $DISPLAY (try $attempt):" >&2
    cat "$config/log" >&2
    sleep 2
  done
  if ! wm_running; then
    rm -rf "$config"
    exit 1
  fi
fi

"$@"
status=$?

if [ -n "$started" ]; then
  kill "$started" 2>/dev/null
  wait "$started" 2>/dev/null
  # The root property is cleared on exit; the next command starts its own window manager.
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  rm -rf "$config"
fi
exit "$status"
