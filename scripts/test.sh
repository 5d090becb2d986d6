#!/usr/bin/env bash
# Sets everything up and runs every test:
#   1. the normal build, all tests (GUI tests on a virtual X display);
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. a short run of every fuzzer, seeded with the real images beside the project.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# The GUI tests run on a virtual display under a real window manager (openbox), started once
# for the whole run.
run_ctest() { # build-dir log-name
  xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
    ctest --test-dir "$1" --output-on-failure -j "$jobs" 2>&1 | tee "$logs/$2"
  return "${PIPESTATUS[0]}"
}

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
run_ctest build plain

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
run_ctest build-asan asan
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== fuzzers, short runs"
bash scripts/fuzz.sh 20

total=0
for log in "$logs"/*; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  total=$((total + ${n:-0}))
done
echo "ctest: $total passed, 0 failed"
