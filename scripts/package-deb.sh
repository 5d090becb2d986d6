#!/usr/bin/env bash
# Builds the Debian package out/quarnel_VERSION_ARCH.deb from this checkout with dpkg-buildpackage,
# then checks it: lintian (errors and warnings fail; the package's overrides say why a warning
# does not apply), and desktop-file-validate and appstreamcli on the files as they are installed.
#   scripts/package-deb.sh
# The sources are copied into build-deb/ first, so the build leaves the checkout as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh

# The package version and the program's version are one number.
cmake_version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -S Version)
if [[ $cmake_version != "$deb_version" ]]; then
  echo "package-deb: debian/changelog says $deb_version but CMakeLists.txt says $cmake_version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=quarnel_${deb_version}_${arch}.deb

work=$root/build-deb
source_dir=$work/quarnel-$deb_version
rm -rf "$work"
mkdir -p "$source_dir" out
# The tracked files plus new ones not yet committed; nothing ignored (such as build folders).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$source_dir"
else
  tar -c --exclude='./build*' --exclude=./out . | tar -x -C "$source_dir"
fi

# ccache's compiler links make rebuilds of the same sources quick; the package is the same.
if [[ -d /usr/lib/ccache ]]; then
  export PATH=/usr/lib/ccache:$PATH
  export CCACHE_BASEDIR=$work
fi

echo "== dpkg-buildpackage"
start=$SECONDS
(cd "$source_dir" && dpkg-buildpackage -b -us -uc -j"$(nproc)")
echo "package-deb: built in $((SECONDS - start)) s"
mv "$work/$deb" out/

echo "== lintian"
lintian --fail-on error,warning --display-info --no-tag-display-limit "out/$deb"

echo "== desktop-file-validate and appstreamcli on the installed files"
installed=$work/installed
dpkg-deb -x "out/$deb" "$installed"
desktop-file-validate "$installed/usr/share/applications/quarnel.desktop"
appstreamcli validate-tree --no-net "$installed"

echo "package-deb: out/$deb"
