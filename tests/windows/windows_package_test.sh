#!/usr/bin/env bash
# The zip of the Windows build holds the program, its PDB, its text of use,
# its licence and the notices of the libraries linked into it, and nothing
# else. The texts have Windows line ends; the program holds no DWARF, needs
# no DLL beyond those of the system, keeps the header's stack and security
# settings, carries its version and manifest, sums 3 and 4 under Wine, and
# its trace names its frames from the PDB beside it.
#
# The runs are wine_run.sh's, in the prefix of the Windows tests.
#
#   tests/windows/windows_package_test.sh BUILD_DIR VERSION OBJDUMP WINDRES WINE_PREFIX
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 BUILD_DIR VERSION OBJDUMP WINDRES WINE_PREFIX" >&2; exit 2; }
build=$(realpath "$1")
version=$2
objdump=$3
windres=$4
wine_prefix=$5
scratch=$(mktemp -d)
source "$(dirname "$0")/../support/required_tools.sh"
require_tools unzip wine
wine_run=$(realpath "$(dirname "$0")/wine_run.sh")
trap 'rm -rf "$scratch"' EXIT

# The zip as cpack makes it, from the build's install, but without cpack's
# first step, a build of everything: after a commit the build relinks
# sum64.exe for the new version, while other tests run it. (The bytes are
# those of a plain cpack run of a built tree.)
{
    cmake --install "$build" --prefix "$scratch/install" &&
        cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/package" -D CPACK_INSTALL_CMAKE_PROJECTS= \
            -D "CPACK_INSTALLED_DIRECTORIES=$scratch/install;."
} >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; exit 1; }
archives=("$scratch"/package/*.zip)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || { echo "cpack made no single .zip" >&2; exit 1; }
archive=${archives[0]}
folder=$(basename "$archive" .zip)
[ "$folder" = "sum64-$version-windows-x86_64" ] || { echo "unusual zip name $folder.zip" >&2; exit 1; }

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
listing=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
wanted=$(printf "$folder/%s\n" LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt sum64.exe sum64.pdb)
[ "$listing" = "$wanted" ] || fail "the zip holds:"$'\n'"$listing"$'\n'"not:"$'\n'"$wanted"

unzip -q "$archive" -d "$scratch/unpacked"
unpacked=$scratch/unpacked/$folder
program=$unpacked/sum64.exe

# Every line of each text ends with CR LF, none with a bare LF.
for text in LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do
    [ -s "$unpacked/$text" ] || { fail "$text is empty"; continue; }
    bare=$(grep -c $'[^\r]$\|^$' "$unpacked/$text" || true)
    [ "$bare" -eq 0 ] || fail "$text has $bare lines without CR LF"
done
grep -qF "sum64 $version for Windows" "$unpacked/README.txt" || fail "README.txt does not name version $version"
grep -qF '.\sum64.exe' "$unpacked/README.txt" || fail "README.txt does not show how PowerShell runs the program"
grep -q '^Copyright (c) [0-9]* The sum64 developers' "$unpacked/LICENSE.txt" || fail "LICENSE.txt has no copyright line"
for library in libstdc++ libgcc 'MinGW-w64 runtime' winpthreads 'GCC Runtime Library Exception'; do
    grep -qF "$library" "$unpacked/THIRD-PARTY-NOTICES.txt" || fail "THIRD-PARTY-NOTICES.txt does not name $library"
done

# The DLLs every Windows system has; anything else would have to ship in the zip.
while read -r dll; do
    case ${dll,,} in
    kernel32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) fail "sum64.exe needs $dll" ;;
    esac
done < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
grep -q '\.debug_' <<<"$("$objdump" -h "$program")" && fail "the zip's sum64.exe holds DWARF"
# Its header: a 2 MiB stack; randomised addresses, high ones too, and no
# code run from data (DllCharacteristics 0x160).
header=$("$objdump" -p "$program")
grep -qE '^SizeOfStackReserve\s+0*200000$' <<<"$header" || fail "sum64.exe does not reserve a 2 MiB stack"
grep -qE '^DllCharacteristics\s+0*160$' <<<"$header" || fail "sum64.exe has other DllCharacteristics than 0x160"

# The version resource names the build's version; the manifest asks for no
# elevation and names the systems it was tested on.
resources=$("$windres" -i "$program" -O rc 2>&1) || fail "windres reads no resources: $resources"
# A snapshot's numbers are those of its release and its count of commits
# since, which the release has as 0.
IFS=. read -r major minor patch <<<"${version%%[~+]*}"
commits=0
[[ $version =~ ^[0-9.]+\+([0-9]+)(\.|$) ]] && commits=${BASH_REMATCH[1]}
for line in "FILEVERSION $major, $minor, $patch, $commits" "PRODUCTVERSION $major, $minor, $patch, $commits" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "ProductName", "sum64"' "VALUE \"LegalCopyright\", \"$(grep -m1 '^Copyright' "$unpacked/LICENSE.txt" | tr -d '\r')\"" \
    'requestedExecutionLevel level=""asInvoker""' 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""'; do
    grep -qF -- "$line" <<<"$resources" || fail "the resources hold no $line"
done

# The program runs, and the PDB beside it names its frames, run from another folder.
outcome=$(printf '3 4\n' | "$wine_run" "$wine_prefix" "$program" 2>&1; echo "status $?")
[ "$outcome" = $'7\nstatus 0' ] || fail "the zip's program printed: $outcome"
trace=$(cd "$scratch" && { printf '5\n' | SUM64_STACK_TRACE=1 "$wine_run" "$wine_prefix" "$program" 2>&1 || true; } |
    sed -E 's/0x[0-9a-f]+/0x.../; s/(at sum\/[a-z]+\.cpp):[0-9]+$/\1:N/')
wanted_trace='stack backtrace:
   0: 0x... - sum64::run_sum_command
             at sum/main.cpp:N
   1: 0x... - sum64::process_entry
             at sum/main.cpp:N
   2: 0x... - main
             at sum/program.cpp:N'
[[ $trace == *"$wanted_trace"* ]] || fail "the zip's program traced:"$'\n'"$trace"

[ $failed -eq 0 ] && echo "windows package: $(basename "$archive") holds $(echo $listing | sed "s|$folder/||g")"
exit $failed
