#!/usr/bin/env bash
# Sets everything up, builds, and starts the desktop program. Arguments are passed to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quarnel petran
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no display found; starting on a virtual X display (close with Ctrl+C)"
  exec xvfb-run -a build/bin/quarnel "$@"
fi
exec build/bin/quarnel "$@"
