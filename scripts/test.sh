#!/usr/bin/env bash
# Sets everything up and runs every test:
#   0. shellcheck on the scripts, and a look for the real images the corpus suites use;
#   1. the normal build (gcc, warnings as errors), all tests (GUI tests on a virtual X display);
#   2. the same tests built with clang, AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the Windows build (MinGW-w64, static wxMSW) and all its tests under Wine, and its zip;
#   4. a short run of every fuzzer, seeded with the real images;
#   5. the Debian package: built and checked, then installed into a clean Debian root.
# The last line counts what happened: passed, failed and skipped tests, a skip never counted as
# passed. The real images come from QUARNEL_CORPUS_DIR, by default ../shared/e32-corpus beside
# the project. Without them only the corpus suites skip; under CI (CI=true) that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --windows

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== shellcheck"
shellcheck scripts/*.sh .ci/run tests/windows/*.sh

echo "== real images"
corpus=${QUARNEL_CORPUS_DIR:-$root/../shared/e32-corpus}
if [[ -f $corpus/MANIFEST.tsv && -n $(find "$corpus" -type f ! -name MANIFEST.tsv -print -quit) ]]; then
  corpus=$(cd "$corpus" && pwd)
  echo "using the real images in $corpus"
elif [[ ${CI:-} == true ]]; then
  echo "test: no real images at $corpus (missing or empty). CI needs them: set QUARNEL_CORPUS_DIR" >&2
  exit 1
else
  cat >&2 <<EOF
************************************************************************************************
  WARNING: no real images at $corpus (missing or empty).
  The corpus suites will be SKIPPED: byte identity with the SDK tools and real-world images are
  not checked. Set QUARNEL_CORPUS_DIR, or put the shared e32-corpus folder beside the project.
************************************************************************************************
EOF
fi
export QUARNEL_CORPUS_DIR=$corpus

failures=0
# The GUI tests run on a virtual display under a real window manager (openbox), started once
# for the whole run.
run_ctest() { # build-dir log-name
  local status=0
  # The GUI programs' own reports of their cases (see tests/gui/support/CMakeLists.txt), fresh
  # for this run.
  rm -rf "$1/gtest-reports"
  echo "$root/$1" >"$logs/$2.build"
  xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --output-junit "$logs/$2.xml" || status=$?
  if ((status != 0)); then
    echo "test: the $2 run failed (ctest status $status)"
    failures=$((failures + 1))
  fi
}

echo "== build and test (gcc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_WERROR=ON \
  -DQUARNEL_CORPUS_DIR="$corpus" "${launcher[@]}"
cmake --build build -j "$jobs"
run_ctest build gcc

echo "== build and test with clang, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-clang-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQUARNEL_SANITIZE=ON \
  -DQUARNEL_WERROR=ON -DQUARNEL_CORPUS_DIR="$corpus" "${launcher[@]}"
cmake --build build-clang-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
run_ctest build-clang-asan clang-asan
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== Windows build (MinGW-w64) and its tests under Wine"
# The Windows libraries are built once and kept outside the clone (scripts/windows-deps.sh).
windows_status=0
QUARNEL_JUNIT=$logs/windows.xml bash scripts/build-windows.sh --test || windows_status=$?

echo "== fuzzers, short runs"
fuzz_status=0
bash scripts/fuzz.sh 20 || fuzz_status=$?

echo "== Debian package: build, lintian and validators, install test in a clean bookworm root"
# Needs root and network access to a Debian mirror (debootstrap); without them this step fails
# and says why: it is never skipped.
package_status=0
{ bash scripts/package-deb.sh && bash tests/package/install-test.sh; } || package_status=$?

# Counted from CTest's JUnit reports, not its summary (which counts skips as passed and a missing
# program as skipped): status="run" passed; a GoogleTest skip is "notrun" with the skip marker;
# every other test failed, whatever kept it from passing. A GUI program is one CTest test for
# many cases: its cases are counted one by one from GoogleTest's own report instead (a skipped
# case as skipped, a failed one as failed), and a program that failed beyond its cases (a crash
# at exit, a leak) counts one failure more.
counts=$(python3 - "$logs" <<'EOF'
import os
import sys
import xml.etree.ElementTree as ElementTree

logs = sys.argv[1]
passed = failed = skipped = 0
names = []  # what failed, printed at the end where a log's tail shows it
for report in sorted(os.listdir(logs)):
    if not report.endswith(".xml"):
        continue
    build = os.path.join(logs, report[:-4] + ".build")
    reports = None
    if os.path.exists(build):
        with open(build) as f:
            reports = os.path.join(f.read().strip(), "gtest-reports")
    for case in ElementTree.parse(os.path.join(logs, report)).getroot().iter("testcase"):
        ran = case.get("status") == "run"
        skip = case.get("status") == "disabled" or any(
            s.get("message") == "SKIP_REGULAR_EXPRESSION_MATCHED" for s in case.iter("skipped"))
        own = os.path.join(reports, case.get("name", "") + ".xml") if reports else ""
        if own and os.path.exists(own):
            cases_failed = 0
            for inner in ElementTree.parse(own).getroot().iter("testcase"):
                if inner.find("failure") is not None:
                    cases_failed += 1
                    names.append(f"{report[:-4]}: {case.get('name')}: "
                                 f"{inner.get('classname')}.{inner.get('name')}")
                elif inner.get("result") == "skipped" or inner.get("status") == "notrun":
                    skipped += 1
                else:
                    passed += 1
            failed += cases_failed
            if not ran and not skip and cases_failed == 0:
                failed += 1
                names.append(f"{report[:-4]}: {case.get('name')} (beyond its cases)")
        elif ran:
            passed += 1
        elif skip:
            skipped += 1
        else:
            failed += 1
            names.append(f"{report[:-4]}: {case.get('name')}")
for name in names:
    print(f"test: failed: {name}", file=sys.stderr)
print(passed, failed, skipped)
EOF
) || counts="0 1 0" # reports that can't be read count as a failure
read -r passed failed skipped <<<"$counts"
((windows_status == 0)) || echo "test: the Windows build or its tests failed (status $windows_status)"
((fuzz_status == 0)) || echo "test: the fuzzers failed (status $fuzz_status)"
((package_status == 0)) || echo "test: the Debian package step failed (status $package_status)"
echo "ctest: $passed passed, $failed failed, $skipped skipped"
((failures == 0 && failed == 0 && windows_status == 0 && fuzz_status == 0 && package_status == 0))
