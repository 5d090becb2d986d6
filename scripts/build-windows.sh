#!/usr/bin/env bash
# Builds the Windows programs (64-bit, MinGW-w64, static wxMSW) on Debian and packs them twice:
# dist/quarnel-VERSION-win64.zip to unzip and run, and dist/quarnel-VERSION-win64.msi, an installer
# (made with wixl, resources/windows/quarnel.wxs). Both hold quarnel.exe (with petran.exe inside),
# the standalone petran.exe, the user guide, a short readme, the licence and the notices of the
# libraries linked into the programs.
#   build-windows.sh           build and pack
#   build-windows.sh --test    also run every test under Wine on a virtual display, the installer's
#                              among them
# The libraries are built once into a cache outside the clone (scripts/windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

run_tests=false
[[ ${1:-} == --test ]] && run_tests=true

bash scripts/install-deps.sh --windows
version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quarnel-$version-win64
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
  -DQUARNEL_CORPUS_DIR="$corpus" -DQUARNEL_MSI="$root/dist/$name.msi" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

stage=$build/dist/$name
rm -rf "$stage"
mkdir -p "$stage" dist
for program in quarnel petran; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
done
cp resources/guide/user-guide.html "$stage/"
# Text files with Windows line ends, so that Notepad shows their lines on every version.
sed 's/$/\r/' resources/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed 's/$/\r/' resources/windows/THIRD-PARTY-NOTICES.txt >"$stage/THIRD-PARTY-NOTICES.txt"
rm -f "dist/$name.zip" "dist/$name.msi"
(cd "$build/dist" && cmake -E tar cf "$root/dist/$name.zip" --format=zip "$name")
echo "build-windows: dist/$name.zip"
# wixl finds the files relative to the folder it runs in.
cp resources/icon/ikona-windows.ico "$build/dist/quarnel.ico"
(cd "$stage" && wixl --arch x64 -D Version="$version" -D Stage=. -D Icon=../quarnel.ico \
  -o "$root/dist/$name.msi" "$root/resources/windows/quarnel.wxs")
echo "build-windows: dist/$name.msi"

if $run_tests; then
  # Wine now and then fails to start a program at all when several start at once (no output, a
  # fraction of a second): such a test is run again, up to three times in all.
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" tests/gui/support/with-window-manager.sh \
    tests/windows/with-wine.sh "$build/wine" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:3 ${QUARNEL_JUNIT:+--output-junit "$QUARNEL_JUNIT"} ||
    status=$?
  # A machine with no locale at all (no LANG, as minimal installs and containers are) once broke
  # the tests of names beyond ASCII: they run once more that way.
  echo "== names beyond ASCII, with no locale set"
  env -u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE xvfb-run -a -s "-screen 0 1024x768x24" \
    tests/gui/support/with-window-manager.sh tests/windows/with-wine.sh "$build/wine" \
    tests/windows/wide-names.sh "$build" || status=$?
  exit "$status"
fi
