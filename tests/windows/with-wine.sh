#!/usr/bin/env bash
# Runs a command (usually ctest) with Wine ready for Windows test programs: a private Wine prefix,
# no debug chatter, no Mono or Gecko prompts, no menu entries of Wine's in the user's desktop, a
# locale that can name any file, and Wine's services started before the first test
# (otherwise the first test starts them, and they hold the test's output pipes open for minutes).
# Wine is shut down afterwards whatever the command did.
#   with-wine.sh PREFIX-FOLDER COMMAND [ARGS...]
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: with-wine.sh PREFIX-FOLDER COMMAND [ARGS...]" >&2; exit 2; }
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
# winemenubuilder would copy the installer's Start-menu shortcut into the Linux desktop's menus.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# 64-bit only: there is no 32-bit Wine on the machine.
export WINEARCH=win64

# Wine turns Windows names into Linux file names through the locale's character set, and the POSIX
# locale (no LANG, as in minimal installs and containers) has no room for names beyond ASCII: Wine
# then runs under C.UTF-8, which every Debian system has.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
  export LC_ALL=C.UTF-8
fi

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init >/dev/null 2>&1
"$@"
