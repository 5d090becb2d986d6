#!/usr/bin/env bash
# Builds the Windows (x86_64, MinGW-w64) libraries the Windows build links with, once, into a
# prefix outside the clone: GoogleTest from Debian's own source, libpng and wxMSW (static) from
# Debian's source packages. The prefix is named by a key made of every version and flag that goes
# into it, so a change of any of them builds a new one and an unchanged one is reused as it is.
#
# Prints the prefix path as its last line. QUARNEL_DEPS_CACHE moves the cache (default
# ~/.cache/quarnel-deps). Needs the packages of scripts/install-deps.sh --windows, and root (or
# sudo) the first time, to add Debian's source index.
set -euo pipefail

cache=${QUARNEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnel-deps}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
mingw_root=/usr/$host
jobs=$(nproc)

log() { echo "windows-deps: $*" >&2; }
die() { log "$*"; exit 1; }

command -v "$cxx" >/dev/null || die "$cxx is missing: run scripts/install-deps.sh --windows"
[[ -f $mingw_root/lib/libz.a ]] || die "$mingw_root/lib/libz.a is missing (libz-mingw-w64-dev)"
[[ -d /usr/src/googletest ]] || die "/usr/src/googletest is missing (googletest)"

# Only what the desktop program uses is built: the core and base libraries with PNG support.
wx_flags=(
  --with-msw --disable-shared --enable-unicode
  --with-libpng=sys --with-zlib=sys --without-libjpeg --without-libtiff --without-expat
  --without-liblzma --without-opengl --disable-webview --disable-mediactrl --disable-xrc
  --disable-aui --disable-ribbon --disable-propgrid --disable-richtext --disable-stc
  --disable-html --disable-webrequest --disable-sockets
)

# Raise this when the way the libraries are built changes in a way the flags above do not show.
recipe=1

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# Debian's source index, added once beside the machine's own binary entries.
ensure_source_index() {
  if apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Version:'; then
    return
  fi
  log "adding Debian's source index"
  local list=/etc/apt/sources.list.d/quarnel-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$list" >/dev/null
  else
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      "${sudo[@]}" tee "$list" >/dev/null
  fi
  "${sudo[@]}" apt-get update -q >&2
}

# The source versions on offer, newest first.
source_versions() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rVu
}

ensure_source_index
wx_version=$(source_versions wxwidgets3.2 | grep '^3\.2\.' | head -1)
png_versions=$(source_versions libpng1.6)
png_version=$(head -1 <<<"$png_versions")
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gcc_version=$($cxx -dumpfullversion)
[[ -n $wx_version && -n $png_version ]] || die "no source of wxwidgets3.2 or libpng1.6 is on offer"

key_text="wx=$wx_version png=$png_version gtest=$gtest_version gcc=$gcc_version flags=${wx_flags[*]} recipe=$recipe"
key=$(sha256sum <<<"$key_text" | cut -c1-16)
prefix=$cache/win64-$key

if [[ -f $prefix/.complete ]]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix ($key_text)"
rm -rf "$prefix"
mkdir -p "$prefix"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# apt-get source leaves the unpacked tree in the current folder; the first version that downloads
# is taken (an archive keeps only some of the versions its index lists).
fetch_source() {
  local package=$1 versions=$2 version
  for version in $versions; do
    if (cd "$work" && apt-get source -q "$package=$version" >&2); then
      echo "$version"
      return
    fi
    log "the source of $package $version did not download; trying an older one"
  done
  die "no source of $package could be downloaded"
}

# A compiler cache, when there is one, makes a rebuild after a change of key cheap.
launcher=
command -v ccache >/dev/null && launcher="ccache "

toolchain=$work/toolchain.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_FIND_ROOT_PATH $mingw_root $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF

log "GoogleTest $gtest_version"
cmake -S /usr/src/googletest -B "$work/gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >&2
cmake --build "$work/gtest" -j"$jobs" >&2
cmake --install "$work/gtest" >&2

png_got=$(fetch_source libpng1.6 "$png_versions")
log "libpng $png_got"
png_src=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
(
  cd "$png_src"
  ./configure --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" --disable-shared \
    --enable-static CC=$cc CPPFLAGS="-I$mingw_root/include" LDFLAGS="-L$mingw_root/lib" >&2
  make -j"$jobs" >&2
  make install >&2
)

wx_got=$(fetch_source wxwidgets3.2 "$wx_version")
log "wxWidgets $wx_got"
wx_src=$(find "$work" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -1)
mkdir -p "$work/wx"
(
  cd "$work/wx"
  "$wx_src/configure" --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
    "${wx_flags[@]}" CC="$launcher$cc" CXX="$launcher$cxx" CPPFLAGS="-I$prefix/include -I$mingw_root/include" \
    LDFLAGS="-L$prefix/lib -L$mingw_root/lib" >&2
  make -j"$jobs" >&2
  make install >&2
)

printf '%s\n' "$key_text" "png-source=$png_got" "wx-source=$wx_got" >"$prefix/.complete"
log "done"
echo "$prefix"
