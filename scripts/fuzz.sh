#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for SECONDS (default 60), seeded with
# the real images in QUARNEL_CORPUS_DIR (by default ../shared/e32-corpus beside the project).
# Without them the fuzzers start from nothing, which under CI (CI=true) is a failure.
# Extra arguments go to every fuzzer, e.g. -runs=10000000.
#   scripts/fuzz.sh [SECONDS] [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DQUARNEL_FUZZ=ON -DQUARNEL_GUI=OFF -DQUARNEL_TESTS=OFF
cmake --build build-fuzz -j "$(nproc)"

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
for fuzzer in build-fuzz/bin/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  # A target's own seeds (fuzz/corpus/NAME, kept small and minimised) come first.
  own=fuzz/corpus/$name
  [[ -d $own ]] || own=
  # The whole-file target gets decompression bombs among its seeds; bounded memory keeps it far
  # below this limit, and any single buffer over 128 MiB means the body size limit was lost.
  limits=(-rss_limit_mb=2048)
  [[ $name == fuzz_image ]] && limits=(-rss_limit_mb=512 -malloc_limit_mb=128)
  echo "== $name for ${seconds}s"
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
