#!/usr/bin/env bash
# The zip of the Windows build holds the program and its text of use, and
# nothing else; the program needs no DLL beyond those of the system.
#
#   tests/windows_package_test.sh BUILD_DIR [OBJDUMP]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [OBJDUMP]" >&2; exit 2; }
build=$(realpath "$1")
objdump=${2:-x86_64-w64-mingw32-objdump}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/package" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
archives=("$scratch"/package/*.zip)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || { echo "cpack made no single .zip" >&2; exit 1; }
archive=${archives[0]}
folder=$(basename "$archive" .zip)

failed=0
listing=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
wanted=$(printf '%s\n' "$folder/README.txt" "$folder/sum64.exe")
[ "$listing" = "$wanted" ] || { echo "the zip holds:"$'\n'"$listing"$'\n'"not:"$'\n'"$wanted" >&2; failed=1; }

unzip -q "$archive" -d "$scratch/unpacked"
# The DLLs every Windows system has; anything else would have to ship in the zip.
while read -r dll; do
    case ${dll,,} in
    kernel32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) echo "sum64.exe needs $dll" >&2; failed=1 ;;
    esac
done < <("$objdump" -p "$scratch/unpacked/$folder/sum64.exe" | sed -n 's/^\s*DLL Name: //p')

[ $failed -eq 0 ] && echo "windows package: $(basename "$archive") holds sum64.exe and README.txt"
exit $failed
