#!/usr/bin/env bash
# What Explorer and a command prompt show of the Windows programs: each .exe holds the icon
# of the Linux package (the native vesk-icon's pixels) and version information naming the
# product, its version and what the program does; --help names the Windows places, never the
# XDG ones; a folder named datas.pac in the working folder is named as on Linux.
#   tests/cross/windows_programs.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR VERSION [RUNNER ...]
set -euo pipefail
native="$(cd "$1" && pwd)"
target="$(cd "$2" && pwd)"
data="$(cd "$3" && pwd)"
version="$4"
shift 4
scratch="$(mktemp -d "${TMPDIR:-/tmp}/windows-programs.XXXXXX")"
kept=0
trap '[ "$kept" -eq 1 ] || rm -rf "$scratch"' EXIT
fail() {
  echo "windows_programs: $* (files in $scratch)" >&2
  kept=1
  exit 1
}

"$native/vesk-icon" "$scratch/expected.png" 48
declare -A descriptions=(
  [veskviewer]="VeskViewer: plays the VESK demo"
  [vesk-capture]="Plays the VESK demo on a virtual clock and writes its frames and sound"
  [vesk-scene]="Prints a 3DS scene as the VESK demo loads it, as JSON"
)
for program in "${!descriptions[@]}"; do
  exe="$target/$program.exe"
  # The icon group Explorer shows, its 48x48 picture (the third of 16, 32, 48 and 256).
  wrestool -x --type=14 "$exe" -o "$scratch/$program.ico" 2>"$scratch/wrestool.log" ||
    fail "$program.exe holds no icon: $(cat "$scratch/wrestool.log")"
  convert "$scratch/$program.ico[2]" -alpha off "$scratch/$program-48.png"
  [ "$(identify -format %wx%h "$scratch/$program-48.png")" = 48x48 ] || fail "$program.exe's icon has no 48x48 picture"
  differing="$(compare -metric AE "$scratch/expected.png" "$scratch/$program-48.png" null: 2>&1 | cut -d' ' -f1 || true)"
  [ "$differing" = 0 ] || fail "$program.exe's icon is not the package's ($differing pixels differ)"
  # The version information's strings are UTF-16: one a line once the NULs are gone.
  wrestool -x --raw --type=16 "$exe" | strings -el >"$scratch/$program-version.txt"
  for field in "ProductName|VeskViewer" "ProductVersion|$version" "FileVersion|$version" \
      "FileDescription|${descriptions[$program]}" "OriginalFilename|$program.exe"; do
    [ "$(grep -A1 -xF "${field%%|*}" "$scratch/$program-version.txt" | sed -n 2p)" = "${field#*|}" ] ||
      fail "$program.exe's version information has no ${field%%|*} '${field#*|}': $(cat "$scratch/$program-version.txt")"
  done
done

"$@" "$target/veskviewer.exe" --help >"$scratch/viewer-help.txt" 2>&1 || fail "veskviewer.exe --help failed"
"$@" "$target/vesk-capture.exe" --help >"$scratch/capture-help.txt" 2>&1 || fail "vesk-capture.exe --help failed"
for expected in '%APPDATA%\VeskViewer\veskviewer.conf' "the program's folder, then %LOCALAPPDATA%\\VeskViewer"; do
  tr -d '\r\n' <"$scratch/viewer-help.txt" | tr -s ' ' | grep -qF "$expected" ||
    fail "veskviewer.exe --help does not name $expected"
done
tr -d '\r\n' <"$scratch/capture-help.txt" | tr -s ' ' | grep -qF "the program's folder, then %LOCALAPPDATA%\\VeskViewer" ||
  fail "vesk-capture.exe --help does not name the program's folder and %LOCALAPPDATA%\\VeskViewer"
if grep -E 'XDG|~/' "$scratch/viewer-help.txt" "$scratch/capture-help.txt" >&2; then
  fail "the help names places of Linux"
fi

# A folder named datas.pac in the working folder is named before the data beside the program
# is played instead.
mkdir -p "$scratch/program" "$scratch/work/datas.pac"
cp "$target/vesk-capture.exe" "$data"/* "$scratch/program/"
status=0
(cd "$scratch/work" && "$@" ../program/vesk-capture.exe --seconds 0.1 --out out >"$scratch/beside.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the capture beside its data failed with $status: $(cat "$scratch/beside.log")"
tr -d '\r' <"$scratch/beside.log" | grep -qE '^vesk-capture: \./datas\.pac is a folder, not the show.s pack; playing .*program instead$' ||
  fail "the folder named datas.pac is not named before the program's folder is played: $(cat "$scratch/beside.log")"
echo "windows_programs: icon, version information, Windows places in --help, a datas.pac folder named"
