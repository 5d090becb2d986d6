#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and runs with.
# Safe to run again: it only asks apt for what is missing.
#   install-deps.sh             what the Linux build, its tests and the packaging need
#   install-deps.sh --windows   that, and the MinGW-w64 cross compilers, Wine and the tools that
#                               fetch and build the Windows libraries, and wixl for the installer
set -euo pipefail

packages=(
  # toolchain and build
  g++ make cmake ninja-build pkg-config
  # the desktop program
  libwxgtk3.2-dev libgtk-3-dev librsvg2-common libx11-dev libxtst-dev
  # tests, benchmarks and fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev clang libclang-rt-14-dev
  # headless GUI tests and screenshots
  xvfb xauth xdotool imagemagick
  # faster rebuilds, and the check of the shell scripts
  ccache shellcheck
  # window managers on the virtual display, and tools that read what they show
  openbox metacity xfwm4 wmctrl x11-utils
  # the desktops users have: light, dark and high-contrast themes set as GTK or XSETTINGS does,
  # and a screen reader's view of the window through at-spi
  gnome-themes-extra xsettingsd dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  # a Wayland desktop: a headless compositor, its screenshots, its keyboard and a reader of its tree
  sway grim wtype jq
  # file types and the desktop's way of opening them
  shared-mime-info xdg-utils libglib2.0-bin libfile-mimeinfo-perl
  # resource generators
  python3
  # the Debian package, its checks and its install test
  debhelper lintian desktop-file-utils appstream debootstrap
)
if [[ ${1:-} == --windows ]]; then
  packages+=(
    mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine wine64 googletest dpkg-dev
    # the installer: wixl builds it, msiextract (msitools) reads it back in its test
    wixl msitools
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
