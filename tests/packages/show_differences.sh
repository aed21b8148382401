#!/usr/bin/env bash
# Says how two builds' packages FIRST and SECOND differ, so that a failed
# comparison explains itself: diffoscope's report where it is installed,
# else, member by member (of a .deb's ar archive and its tarballs, of a zip
# or of a tarball), the differing lines of each one's modes, owners, times,
# sizes and SHA-256 sums.
#   tests/packages/show_differences.sh FIRST SECOND
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 FIRST SECOND" >&2; exit 2; }
export LC_ALL=C
if command -v diffoscope >/dev/null 2>&1; then
    diffoscope --no-progress --text - "$1" "$2"
    exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each member of the unpacked FOLDER with its SHA-256 sum, by path.
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0r sha256sum); }
# The listing of ARCHIVE, member by member, then each member's sum; a
# tarball within it is listed in turn.
listing() {
    local archive folder=$2 member
    archive=$(realpath "$1")
    mkdir -p "$folder"
    case $archive in
    *.deb | *.ddeb)
        echo "ar archive:"
        ar tv "$archive"
        (cd "$folder" && ar x "$archive")
        for member in $(ar t "$archive"); do
            echo "$member: $(sha256sum <"$folder/$member" | cut -d' ' -f1)"
            case $member in *.tar*) listing "$folder/$member" "$folder/$member.d" | sed "s|^|$member: |" ;; esac
        done
        ;;
    *.zip)
        zipinfo -l -T "$archive"
        unzip -q -d "$folder" "$archive" && sums "$folder"
        ;;
    *.tar*)
        tar --full-time -tvf "$archive"
        tar -xf "$archive" -C "$folder" && sums "$folder"
        ;;
    *) sha256sum <"$archive" ;;
    esac
}
listing "$1" "$scratch/first" >"$scratch/first.txt" 2>&1
listing "$2" "$scratch/second" >"$scratch/second.txt" 2>&1
echo "$1 and $2 differ (- the first, + the second):"
diff -u --label first --label second "$scratch/first.txt" "$scratch/second.txt" | tail -n +3
exit 0
