#!/usr/bin/env bash
# The file type of E32 images as the desktop's own tools see it, with the program's MIME package
# and desktop entry installed into a private data folder: real Symbian images are
# application/x-epoc-e32-image, Windows programs keep their own type, and the type is opened
# with Quarnel.
#   file_type_test.sh CASE MIME_XML DESKTOP_ENTRY CORPUS_DIR
# CASE: e32-exe, e32-dll, windows-exe, windows-dll or open-with.
set -euo pipefail
case_name=$1 mime_xml=$2 desktop_entry=$3 corpus=$4
e32_type=application/x-epoc-e32-image

fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/share XDG_CONFIG_HOME=$work/config XDG_DATA_DIRS=/usr/share
mkdir -p "$HOME" "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$mime_xml" "$XDG_DATA_HOME/mime/packages/quarnel.xml"
cp "$desktop_entry" "$XDG_DATA_HOME/applications/quarnel.desktop"
# A package that does not parse is refused here, not skipped.
update-mime-database "$XDG_DATA_HOME/mime"
update-desktop-database "$XDG_DATA_HOME/applications"

# The type of FILE as each reader of the shared MIME database says it: GLib (file managers of
# GNOME and others), and xdg-mime both as on GNOME and on a desktop it does not know (where it
# asks File::MimeInfo).
expect_type() { # FILE TYPE
  local file=$1 expected=$2 got
  got=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
  [[ $got == "$expected" ]] || fail "gio: $file is $got, not $expected"
  got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$file")
  [[ $got == "$expected" ]] || fail "xdg-mime (GNOME): $file is $got, not $expected"
  got=$(env -u XDG_CURRENT_DESKTOP xdg-mime query filetype "$file")
  [[ $got == "$expected" ]] || fail "xdg-mime: $file is $got, not $expected"
  echo "$(basename "$file"): $got"
}

# The first real image with this extension in the corpus.
real_image() { # EXTENSION
  local image
  image=$(cut -f1 "$corpus/MANIFEST.tsv" | grep -i "\.$1\$" | head -n 1)
  [[ -n $image && -f $corpus/$image ]] || fail "the corpus has no .$1 image"
  echo "$corpus/$image"
}

# A small Windows program with this name, made by make-windows-program.sh beside this script.
windows_program() { # NAME
  sh "$(dirname "$0")/make-windows-program.sh" "$work/$1"
  echo "$work/$1"
}

if [[ $case_name == e32-* && ! -f $corpus/MANIFEST.tsv ]]; then
  echo "[  SKIPPED ] no real images in $corpus"
  exit 0
fi
case $case_name in
  e32-exe) expect_type "$(real_image exe)" "$e32_type" ;;
  e32-dll) expect_type "$(real_image dll)" "$e32_type" ;;
  windows-exe) expect_type "$(windows_program setup.exe)" application/x-ms-dos-executable ;;
  windows-dll) expect_type "$(windows_program library.dll)" application/x-ms-dos-executable ;;
  open-with)
    default=$(xdg-mime query default "$e32_type")
    [[ $default == quarnel.desktop ]] || fail "E32 images open with '$default', not quarnel.desktop"
    # Windows programs are not offered to Quarnel.
    if gio mime application/x-ms-dos-executable | grep -q quarnel.desktop; then
      fail "quarnel.desktop offers itself for Windows programs"
    fi
    echo "E32 images open with $default"
    ;;
  *) fail "no such case: $case_name" ;;
esac
