#!/usr/bin/env bash
# Runs a command as in a desktop session where a screen reader may listen: with a session bus of
# its own and the accessibility bus (at-spi) on it, so GTK programs started inside talk to at-spi
# and an at-spi client started inside reads them.
#   with-accessibility-bus.sh COMMAND [ARGS...]
# Exits with 77, which CTest counts as a skip, when D-Bus or at-spi is not installed.
set -uo pipefail

launcher=/usr/libexec/at-spi-bus-launcher

if [[ -z ${QUARNEL_ACCESSIBILITY_BUS:-} ]]; then
  if ! command -v dbus-run-session >/dev/null || ! command -v dbus-send >/dev/null || [[ ! -x $launcher ]]; then
    echo "with-accessibility-bus: needs dbus-run-session, dbus-send and $launcher (dbus-x11, at-spi2-core)" >&2
    exit 77
  fi
  QUARNEL_ACCESSIBILITY_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

"$launcher" --launch-immediately &
launcher_pid=$!
# Ready once the session bus hands out the accessibility bus's address.
for _ in $(seq 400); do # up to 20 seconds on a busy machine
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done

"$@"
status=$?

kill "$launcher_pid" 2>/dev/null
wait "$launcher_pid" 2>/dev/null
exit "$status"
