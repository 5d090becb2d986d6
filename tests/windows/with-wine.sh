#!/usr/bin/env bash
# Runs a command (usually ctest) with Wine ready for Windows test programs: a private Wine prefix,
# no debug chatter, no Mono or Gecko prompts, and Wine's services started before the first test
# (otherwise the first test starts them, and they hold the test's output pipes open for minutes).
# Wine is shut down afterwards whatever the command did.
#   with-wine.sh PREFIX-FOLDER COMMAND [ARGS...]
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: with-wine.sh PREFIX-FOLDER COMMAND [ARGS...]" >&2; exit 2; }
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# 64-bit only: there is no 32-bit Wine on the machine.
export WINEARCH=win64

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init >/dev/null 2>&1
"$@"
