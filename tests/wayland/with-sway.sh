#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: a headless sway compositor (no screen, no input
# devices, no XWayland), with GTK told to use Wayland and no X display in sight, as on a desktop
# that starts Wayland sessions. Fails when the compositor does not come up.
#   with-sway.sh COMMAND [ARGS...]
set -uo pipefail

session=$(mktemp -d)
chmod 700 "$session"
cat >"$session/config" <<'CONFIG'
xwayland disable
output * resolution 1024x768 background #202020 solid_color
default_border normal
CONFIG

export XDG_RUNTIME_DIR=$session
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
# sway refuses to run as root; the session's folder then goes to the user it runs as instead.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown -R nobody:nogroup "$session"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as_user[@]}" sway --config "$session/config" >"$session/log" 2>&1 &
compositor=$!

keyboard=""
stop() {
  if [[ -n $keyboard ]]; then
    kill "$keyboard" 2>/dev/null
    wait "$keyboard" 2>/dev/null
  fi
  kill "$compositor" 2>/dev/null
  wait "$compositor" 2>/dev/null
  rm -rf "$session"
}

# Up to half a minute on a busy machine: the compositor is ready when it answers on its socket.
ready=""
for _ in $(seq 600); do
  socket=$(find "$session" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
  if [[ -n $socket ]] && SWAYSOCK=$socket swaymsg -t get_outputs >/dev/null 2>&1; then
    ready=yes
    break
  fi
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $ready ]]; then
  echo "with-sway: the headless sway compositor did not start:" >&2
  cat "$session/log" >&2
  stop
  exit 1
fi
export SWAYSOCK=$socket
WAYLAND_DISPLAY=$(find "$session" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -printf '%f\n' -quit)
export WAYLAND_DISPLAY
export GDK_BACKEND=wayland
# A keyboard for the session's life, as a desktop has: without one the seat offers none, and a
# client takes its keyboard only once a key has been sent, so that the first key typed is lost.
# (wtype makes a virtual keyboard, which lives while it waits for its single late key.)
wtype -s 3600000 -k F24 &
keyboard=$!
# Settings of the session's own (the default applications, say), none of the user's.
export XDG_DATA_HOME=$session/data XDG_CONFIG_HOME=$session/config-home
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
# Without a session bus GTK complains on every settings change; keep the log readable.
export GSETTINGS_BACKEND=memory

"$@"
status=$?
stop
exit "$status"
