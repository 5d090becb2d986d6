#!/usr/bin/env bash
# Runs a command on the current X display with the look a user's desktop gives it: a GTK theme,
# named the GNOME way (GTK_THEME) or the XFCE and MATE way (the XSETTINGS manager's
# Net/ThemeName), a font scale (GDK_DPI_SCALE), or with a SCALE like 2x the whole window scaled
# (GDK_SCALE, as GNOME does on HiDPI screens), and the Xft DPI that the settings manager
# announces (96 is the X default, 192 the usual HiDPI setting under X11).
#   with-desktop.sh THEME gtk|xsettings SCALE DPI COMMAND [ARGS...]
# THEME is a theme's folder name: Adwaita, Adwaita-dark, HighContrast, HighContrastInverse.
# xsettingsd serves the settings for the whole run; the command finds its settings file in
# QUARNEL_XSETTINGS_FILE and its process in QUARNEL_XSETTINGS_PID, to change a setting while it
# runs (rewrite the file, then send SIGHUP).
set -uo pipefail
theme=$1 how=$2 scale=$3 dpi=$4
shift 4

settings=$(mktemp -d)
echo "Xft/DPI $((dpi * 1024))" >"$settings/xsettingsd.conf"
case $how in
  gtk)
    # GTK names a theme's dark variant after a colon.
    export GTK_THEME=${theme/%-dark/:dark}
    ;;
  xsettings)
    unset GTK_THEME
    echo "Net/ThemeName \"$theme\"" >>"$settings/xsettingsd.conf"
    ;;
  *)
    echo "with-desktop: the theme is set by gtk or xsettings, not by $how" >&2
    exit 2
    ;;
esac
case $scale in
  *x) export GDK_SCALE=${scale%x} ;;
  *) export GDK_DPI_SCALE=$scale ;;
esac

xsettingsd -c "$settings/xsettingsd.conf" >"$settings/log" 2>&1 &
manager=$!
# The manager is ready once it has announced its settings.
for _ in $(seq 200); do
  grep -q 'Took ownership' "$settings/log" && break
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q 'Took ownership' "$settings/log"; then
  echo "with-desktop: xsettingsd did not start on $DISPLAY:" >&2
  cat "$settings/log" >&2
  kill "$manager" 2>/dev/null
  rm -rf "$settings"
  exit 1
fi
export QUARNEL_XSETTINGS_FILE=$settings/xsettingsd.conf QUARNEL_XSETTINGS_PID=$manager

"$@"
status=$?

kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
rm -rf "$settings"
exit "$status"
