#!/usr/bin/env bash
# Builds the Windows programs (64-bit, MinGW-w64, static wxMSW) on Debian and packs
# dist/quarnel-VERSION-win64.zip: quarnel.exe (with petran.exe inside), the standalone petran.exe,
# the user guide and a short readme.
#   build-windows.sh           build and pack
#   build-windows.sh --test    also run every test under Wine on a virtual display
# The libraries are built once into a cache outside the clone (scripts/windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

run_tests=false
[[ ${1:-} == --test ]] && run_tests=true

bash scripts/install-deps.sh --windows
prefix=$(bash scripts/windows-deps.sh | tail -1)

build=${QUARNEL_WINDOWS_BUILD:-build-win}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
corpus=${QUARNEL_CORPUS_DIR:-$root/../shared/e32-corpus}

# -O2 as on Linux: gcc 12 at -O3 reports overlaps in std::string copies that cannot happen.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DQUARNEL_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DQUARNEL_WERROR=ON \
  -DQUARNEL_CORPUS_DIR="$corpus" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quarnel-$version-win64
stage=$build/dist/$name
rm -rf "$stage"
mkdir -p "$stage" dist
for program in quarnel petran; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
done
cp resources/guide/user-guide.html "$stage/"
sed 's/$/\r/' resources/windows/README.txt >"$stage/README.txt"
rm -f "dist/$name.zip"
(cd "$build/dist" && cmake -E tar cf "$root/dist/$name.zip" --format=zip "$name")
echo "build-windows: dist/$name.zip"

if $run_tests; then
  # Wine now and then fails to start a program at all when several start at once (no output, a
  # fraction of a second): such a test is run again, up to three times in all.
  xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
    tests/windows/with-wine.sh "$build/wine" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:3 ${QUARNEL_JUNIT:+--output-junit "$QUARNEL_JUNIT"}
fi
