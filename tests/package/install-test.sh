#!/usr/bin/env bash
# Installs the Debian package into a clean Debian bookworm root made by debootstrap and checks it
# there as a user would meet it:
#   - dpkg installs it with nothing but the dependencies the package itself declares;
#   - `petran --help` runs and `man -w petran` / `man -w quarnel` find the manual pages;
#   - quarnel starts on a virtual display and shows its window, with and without a file named on
#     its command line, and ends cleanly on SIGTERM;
#   - the desktop's own tools (xdg-mime through File::MimeInfo and through GIO) call a real E32
#     image application/x-epoc-e32-image and open it with Quarnel, while a Windows program keeps
#     its own type;
#   - after `dpkg --purge`, nothing the package or the program made is left in the root.
#
#   tests/package/install-test.sh [PACKAGE.deb]     (default: out/quarnel_*.deb, newest)
#
# Needs root (debootstrap, chroot, mounts; it asks sudo when not run as root) and network access
# to a Debian mirror; without them it fails and says so: it never passes without having run.
# QUARNEL_DEBIAN_MIRROR picks the mirror (debootstrap's default otherwise). The clean root is made
# once per work folder and kept as a tarball in build-install-test/, beside the packages that apt
# downloaded into it, so that a second run needs no downloads; QUARNEL_FRESH_ROOT=1 makes the root
# anew.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/../.."

fail() { echo "install-test: FAILED: $*" >&2; exit 1; }
step() { echo "== install-test: $* ($((SECONDS - started)) s)"; }
started=$SECONDS

if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || fail "needs root (debootstrap, chroot and mounts); the test did not run"
  exec sudo "$BASH" "$self" "$@"
fi
for tool in debootstrap dpkg-deb unshare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it); the test did not run"
done

# shellcheck disable=SC2012 # the package's file names are plain
deb=${1:-$(ls -t out/quarnel_*.deb 2>/dev/null | head -n 1)}
[[ -n $deb && -f $deb ]] || fail "no package given and none in out/ (build one with scripts/package-deb.sh)"
deb=$(realpath "$deb")
[[ $(dpkg-deb -f "$deb" Package) == quarnel ]] || fail "$deb is not the quarnel package"

work=$PWD/build-install-test
# A real Symbian executable for the file-type check, from the images beside the project.
corpus=${QUARNEL_CORPUS_DIR:-$PWD/../shared/e32-corpus}
e32_image=$corpus/$(cut -f1 "$corpus/MANIFEST.tsv" 2>/dev/null | grep -i '\.exe$' | head -n 1 || true)
root=$work/root
tarball=$work/bookworm-minbase.tar
window_title="Quarnelv3 by Tovendi"

unmount_all() {
  for m in var/cache/apt/archives proc dev; do
    if mountpoint -q "$root/$m"; then umount "$root/$m" || umount -l "$root/$m"; fi
  done
}
remove_root() {
  unmount_all
  # --one-file-system: never follow a mount that is still there into the host.
  [[ -d $root ]] && rm -rf --one-file-system "$root"
  return 0
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
as_tester() {
  chroot --userspec=tester:tester "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester \
    LANG=C.UTF-8 "$@"
}

# Every path in the root (with its type), but the kernel's and the package manager's own records.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys \) -prune -o -printf '%y %p\n') |
    grep -Ev '^[a-z] \./var/(lib/dpkg|log|cache/(apt|debconf|man|ldconfig))(/|$)' | sort
}

mkdir -p "$work"
# Two runs on one root would pull it from under each other.
exec 9>"$work/lock"
flock -n 9 || fail "another install test is running in $work"
trap remove_root EXIT
remove_root
if [[ ${QUARNEL_FRESH_ROOT:-0} == 1 || ! -f $tarball ]]; then
  step "making a clean bookworm root with debootstrap"
  mirror=()
  [[ -n ${QUARNEL_DEBIAN_MIRROR:-} ]] && mirror=("$QUARNEL_DEBIAN_MIRROR")
  if ! debootstrap --variant=minbase bookworm "$root" "${mirror[@]}" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    fail "debootstrap could not make the bookworm root (no network to a Debian mirror?); the test did not run"
  fi
  tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
else
  step "unpacking the clean bookworm root made earlier"
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
# Downloaded packages are kept in the work folder, so that a second run needs no downloads.
mkdir -p "$work/apt-archives/partial"
mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service of any package may start inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

step "installing the package's declared dependencies and the test's own tools"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
in_root apt-get update -q >/dev/null || fail "apt-get update in the root failed (no network?)"
in_root apt-get satisfy -y -q --no-install-recommends "$depends" >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log" >&2; fail "the package's dependencies cannot be installed"; }
# The desktop's databases of file types and applications are there before the package, as on a
# desktop, so that their triggers see it arrive and go.
in_root apt-get install -y -q --no-install-recommends man-db xvfb xauth xdotool \
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin >>"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log" >&2; fail "the test's tools cannot be installed"; }
in_root useradd --create-home tester
install -d -m 1777 "$root/tmp/.X11-unix"
cp /dev/null "$root/home/tester/notes.txt"
in_root chown tester:tester /home/tester/notes.txt

before=$(snapshot)

step "installing the package with dpkg"
cp "$deb" "$root/var/tmp/quarnel.deb"
in_root dpkg -i /var/tmp/quarnel.deb || fail "dpkg could not install the package"
rm "$root/var/tmp/quarnel.deb"
installed=$(in_root dpkg -L quarnel)
for path in /usr/bin/quarnel /usr/bin/petran /usr/share/quarnel/user-guide.html \
  /usr/share/applications/quarnel.desktop /usr/share/metainfo/example.quarnel.Quarnel.metainfo.xml \
  /usr/share/mime/packages/quarnel.xml \
  /usr/share/icons/hicolor/48x48/apps/quarnel.png /usr/share/icons/hicolor/64x64/apps/quarnel.png \
  /usr/share/icons/hicolor/128x128/apps/quarnel.png /usr/share/icons/hicolor/256x256/apps/quarnel.png \
  /usr/share/icons/hicolor/scalable/apps/quarnel.svg /usr/share/man/man1/petran.1.gz \
  /usr/share/man/man1/quarnel.1.gz; do
  grep -qx "$path" <<<"$installed" || fail "the package does not install $path"
done

step "petran --help and man -w"
help=$(as_tester petran --help) || fail "petran --help ended with status $?"
grep -q '^Usage:' <<<"$help" || fail "petran --help printed no usage text: $help"
for page in petran quarnel; do
  found=$(in_root man -w "$page") || fail "man -w $page found no page"
  [[ $found == "/usr/share/man/man1/$page.1.gz" ]] || fail "man -w $page gave $found"
done

step "quarnel on a virtual display"
# Its own network namespace keeps this X server apart from any other on the machine (X also
# listens on abstract sockets, which a chroot does not separate).
for argument in "" /home/tester/app.exe /home/tester/notes.txt; do
  # shellcheck disable=SC2016 # the script expands its variables inside the root
  unshare --net chroot --userspec=tester:tester "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
    HOME=/home/tester LANG=C.UTF-8 ARGUMENT="$argument" TITLE="$window_title" \
    xvfb-run -a -s "-screen 0 1024x768x24" sh -ec '
      quarnel $ARGUMENT &
      pid=$!
      if ! timeout 60 xdotool search --sync --onlyvisible --name "^$TITLE\$" >/dev/null; then
        echo "no window \"$TITLE\" appeared" >&2
        kill -KILL $pid 2>/dev/null || true
        exit 1
      fi
      kill -TERM $pid
      status=0
      wait $pid || status=$?
      [ $status -eq 0 ] || { echo "quarnel ended with status $status after SIGTERM" >&2; exit 1; }
    ' || fail "quarnel${argument:+ $argument} did not show its window and end cleanly"
  echo "quarnel${argument:+ $argument}: window shown, ended cleanly"
done

step "file types as the desktop's tools see them"
# A real image, and a small Windows program (a DOS header pointing at a PE header).
[[ -n $e32_image && -f $e32_image ]] || fail "no real E32 image to check (set QUARNEL_CORPUS_DIR)"
cp "$e32_image" "$root/home/tester/image.exe"
sh tests/desktop/make-windows-program.sh "$root/home/tester/setup.exe"
in_root chown tester:tester /home/tester/image.exe /home/tester/setup.exe
for desktop in "" GNOME; do
  for pair in image.exe=application/x-epoc-e32-image setup.exe=application/x-ms-dos-executable; do
    file=${pair%%=*} expected=${pair#*=}
    got=$(as_tester XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "/home/tester/$file") ||
      fail "xdg-mime query filetype $file failed"
    [[ $got == "$expected" ]] || fail "xdg-mime${desktop:+ ($desktop)} calls $file $got, not $expected"
    echo "xdg-mime${desktop:+ ($desktop)}: $file is $got"
  done
done
default=$(as_tester xdg-mime query default application/x-epoc-e32-image)
[[ $default == quarnel.desktop ]] || fail "E32 images open with '$default', not quarnel.desktop"
echo "E32 images open with $default"
rm "$root/home/tester/image.exe" "$root/home/tester/setup.exe"

step "purging the package"
in_root dpkg --purge quarnel || fail "dpkg could not remove the package"
after=$(snapshot)
left=$(comm -13 <(echo "$before") <(echo "$after"))
gone=$(comm -23 <(echo "$before") <(echo "$after"))
[[ -z $gone ]] || fail "removing the package removed what was there before it:"$'\n'"$gone"
# The toolkit may leave caches in the tester's home (fonts, GTK); they are the user's, not the
# package's, and are shown only. Anything else new is left behind.
user_data=$(grep -E '^[a-z] \./home/tester/' <<<"$left" || true)
left=$(grep -Ev '^[a-z] \./home/tester/' <<<"$left" || true)
[[ -z $user_data ]] || echo "install-test: the user's home gained (not the package's):"$'\n'"$user_data"
if grep -qiE 'quarnel|petran' <<<"$user_data"; then
  fail "the program left files of its own in the user's home:"$'\n'"$user_data"
fi
[[ -z $left ]] || fail "left behind after purging the package:"$'\n'"$left"

step "passed"
