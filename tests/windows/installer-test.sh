#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it: a quiet install for this user alone; the
# programs, the guide, the readme, the licence and the notices in the user's programs folder; the
# Start-menu shortcut; "Open with Quarnel" for .exe and .dll files without taking over their
# default action; an entry in the list of installed programs; the installed program run once
# through that menu entry (installed_program_check); and an uninstall that leaves none of its files
# or keys behind. Runs inside tests/windows/with-wine.sh.
#   installer-test.sh MSI CHECK-PROGRAM
set -euo pipefail
msi=$1
check=$2
failures=0
fail() {
  echo "installer-test: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
uninstalled=false
# A test that stops early still takes the program off the Wine prefix, which later runs reuse.
trap '$uninstalled || wine msiexec /x "$(winepath -w "$msi")" /qn >/dev/null 2>&1; rm -rf "$work"' EXIT

# %NAME% of Windows as a Linux path.
windows_folder() {
  winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')" 2>/dev/null
}
drive_c=$(winepath -u "C:\\" 2>/dev/null)
# A registry key and everything below it as UTF-8 text ("" when there is no such key).
export_key() {
  local file=$work/export.reg
  rm -f "$file"
  wine regedit /E "$(winepath -w "$file")" "$1" 2>/dev/null || true
  [[ -f $file ]] && iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
  return 0
}
# The default value of a registry key, or "(value not set)".
default_of() { { wine reg query "$1" /ve 2>/dev/null || true; } | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'; }
key_names() { { grep "^\[" || true; } | LC_ALL=C sort; }
# The files Windows holds, without the temporary folders, which are the program's business.
files_now() { (cd "$drive_c" && find . -type f ! -path './users/*/Temp/*' ! -path './windows/temp/*' | sort); }

classes='HKEY_CURRENT_USER\Software\Classes'
export_key "$classes" | key_names >"$work/classes-before"
files_now >"$work/files-before"

echo "== install"
wine msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i failed (status $?)"

programs=$(windows_folder LOCALAPPDATA)/Programs/Quarnel
msiextract -C "$work/contents" "$msi" >/dev/null
expected=(LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt petran.exe quarnel.exe user-guide.html)
# The names in a folder, sorted, on one line.
names_in() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort | tr '\n' ' '; }
[[ $(names_in "$programs") == "${expected[*]} " ]] || fail "the programs folder $programs holds: $(names_in "$programs")"
for name in "${expected[@]}"; do
  packed=$(find "$work/contents" -name "$name" -print -quit)
  cmp -s "$packed" "$programs/$name" || fail "$name is not installed as the installer holds it"
done

shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Quarnel.lnk"
[[ -f $shortcut ]] || fail "no Start-menu shortcut at $shortcut"
grep -aq 'quarnel.exe' "$shortcut" 2>/dev/null || fail "the shortcut does not lead to quarnel.exe"

program_windows=$(winepath -w "$programs/quarnel.exe" 2>/dev/null)
for type in exe dll; do
  key="HKCU\\Software\\Classes\\SystemFileAssociations\\.$type\\shell\\Quarnel"
  [[ $(default_of "$key") == "Open with Quarnel" ]] || fail ".$type: the menu entry is not \"Open with Quarnel\""
  command=$(default_of "$key\\command")
  [[ $command == "\"$program_windows\" \"%1\"" ]] || fail ".$type: the command is $command"
  # The file type's default action stays the system's: no default verb, nothing of ours elsewhere.
  shell_default=$(default_of "HKCU\\Software\\Classes\\SystemFileAssociations\\.$type\\shell")
  [[ -z $shell_default || $shell_default == "(value not set)" ]] || fail ".$type: the installer set a default action"
done
export_key "$classes" | key_names >"$work/classes-installed"
while read -r key; do
  [[ $key =~ ^\[HKEY_CURRENT_USER\\Software\\Classes(\\SystemFileAssociations(\\\.(exe|dll)(\\shell(\\Quarnel(\\command)?)?)?)?)?\]$ ]] ||
    fail "the installer added the key $key"
done < <(comm -13 "$work/classes-before" "$work/classes-installed")

uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall'
{ export_key "HKEY_CURRENT_USER\\$uninstall"; export_key "HKEY_LOCAL_MACHINE\\$uninstall"; } >"$work/uninstall"
grep -q '^"DisplayName"="Quarnel"$' "$work/uninstall" || fail "Quarnel is not in the list of installed programs"

echo "== the installed program, started through \"Open with Quarnel\""
image=$work/$(printf 'Жук 日本.exe')
wine "$check" "$(winepath -w "$image")" || fail "the installed program did not compress a file"

echo "== uninstall"
uninstalled=true
wine msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x failed (status $?)"
[[ ! -e $programs ]] || fail "$programs is still there: $(names_in "$programs")"
[[ ! -e $shortcut ]] || fail "the shortcut is still there"
new_files=$(comm -13 "$work/files-before" <(files_now))
[[ -z $new_files ]] || fail "files left behind: $new_files"
export_key "$classes" | key_names >"$work/classes-after"
left=$(comm -13 "$work/classes-before" "$work/classes-after")
[[ -z $left ]] || fail "keys left behind: $left"
for root in 'HKEY_CURRENT_USER\Software' 'HKEY_LOCAL_MACHINE\Software'; do
  if export_key "$root" | grep -i 'quarnel'; then
    fail "$root still names Quarnel (above)"
  fi
done

if ((failures > 0)); then
  echo "installer-test: $failures failed" >&2
  exit 1
fi
echo "installer-test: passed"
