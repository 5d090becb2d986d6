#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for SECONDS (default 60), seeded with
# the real images in QUARNEL_CORPUS_DIR (by default ../shared/e32-corpus beside the project).
# Without them the fuzzers start from nothing, which under CI (CI=true) is a failure.
# Extra arguments go to every fuzzer, e.g. -runs=10000000 -max_len=65536.
#   scripts/fuzz.sh [SECONDS] [libFuzzer options...]
# QUARNEL_FUZZ_TARGETS="fuzz_image ..." runs only those targets. QUARNEL_FUZZ_SANITIZERS=undefined
# builds without AddressSanitizer (in build-fuzz-undefined/), several times faster for long runs;
# the default build has both. New inputs go to build-fuzz/corpus/NAME whichever build runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

sanitizers=${QUARNEL_FUZZ_SANITIZERS:-address,undefined}
build="build-fuzz"
[[ $sanitizers == address,undefined ]] || build="build-fuzz-${sanitizers//,/-}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DQUARNEL_FUZZ=ON -DQUARNEL_FUZZ_SANITIZERS="$sanitizers" \
  -DQUARNEL_GUI=OFF -DQUARNEL_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
# Undefined behaviour is a finding, not a line in the log.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

seeds=()
corpus=${QUARNEL_CORPUS_DIR:-../shared/e32-corpus}
if [[ -d $corpus && -n $(find "$corpus" -type f ! -name MANIFEST.tsv -print -quit) ]]; then
  seeds=("$corpus")
elif [[ ${CI:-} == true ]]; then
  echo "fuzz: no seed images at $corpus (missing or empty). CI needs them: set QUARNEL_CORPUS_DIR" >&2
  exit 1
else
  echo "fuzz: WARNING: no seed images at $corpus (missing or empty); the fuzzers start from nothing" >&2
fi

ran=0
for fuzzer in "$build"/bin/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  if [[ -n ${QUARNEL_FUZZ_TARGETS:-} && " $QUARNEL_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  # A target's own seeds (fuzz/corpus/NAME, kept small and minimised) come first.
  own=fuzz/corpus/$name
  [[ -d $own ]] || own=
  # The whole-file target gets decompression bombs among its seeds. A legitimate 64 MiB body
  # peaks at about 420 MiB with AddressSanitizer and 220 MiB without; bomb-deflate-real-256mib,
  # decoded because the body size limit was lost, at 900 and 600 MiB. The limits lie between, and
  # with AddressSanitizer any single buffer over 128 MiB is caught at once as well.
  limits=(-rss_limit_mb=2048)
  if [[ $name == fuzz_image ]]; then
    limits=(-rss_limit_mb=400)
    [[ $sanitizers == *address* ]] && limits=(-rss_limit_mb=640 -malloc_limit_mb=128)
  fi
  echo "== $name for ${seconds}s ($sanitizers)"
  status=0
  "$fuzzer" -max_total_time="$seconds" -timeout=10 "${limits[@]}" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$@" "$work" ${own:+"$own"} "${seeds[@]}" > "build-fuzz/$name.log" 2>&1 || status=$?
  if ((status != 0)); then
    tail -n 60 "build-fuzz/$name.log"
    echo "fuzz: $name failed (status $status); the input is in build-fuzz/"
    exit "$status"
  fi
  tail -n 12 "build-fuzz/$name.log"
  ran=$((ran + 1))
done
((ran > 0)) || { echo "fuzz: no fuzz targets were built"; exit 1; }
