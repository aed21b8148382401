#!/usr/bin/env bash
# The Windows program writes the names and file names of its PDB as safe text,
# as the POSIX build does those of its debug files: with a copy of its PDB
# whose function and file names hold controls, an invalid byte, a
# right-to-left override, isolates, a mark and the line and paragraph
# separators, the short trace is the intact one with each of them written as
# U+FFFD, and the report is complete with status 101.
#
#   tests/windows/windows_safe_text_test.sh PROGRAM.exe PREFIX
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM.exe PREFIX" >&2; exit 2; }
program=$(realpath "$1")
own_pdb=${program%.exe}.pdb
wine_run=$(realpath "$(dirname "$0")/wine_run.sh")
prefix=$2
# Wine takes its code page from the locale: a file name is read as UTF-8
# only under the UTF-8 one that wine_run.sh sets.
unset LC_ALL
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/intact" "$scratch/hostile" "$scratch/elsewhere"
cp "$program" "$own_pdb" "$scratch/intact/"
cp "$program" "$scratch/hostile/"

# Each name is replaced by bytes of its own length, so that every offset in
# the PDB holds; the replacements, and what the trace must write for them.
replace_names() {
    LC_ALL=C perl -0777 -pe 's/run_sum_command/r\xe2\x80\xaeun\nsum\x1b[2J\xff/g;
        s/process_entry/p\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9\xd8\x9cy/g;
        s/program\.cpp/\xe2\x80\xa8\xe2\x80\xa9am\xe2\x80\x8e/g'
}
write_safely() {
    LC_ALL=C perl -0777 -pe 's/run_sum_command/r\xef\xbf\xbdun\xef\xbf\xbdsum\xef\xbf\xbd[2J\xef\xbf\xbd/g;
        s/process_entry/p\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdy/g;
        s/program\.cpp/\xef\xbf\xbd\xef\xbf\xbdam\xef\xbf\xbd/g'
}
replace_names <"$own_pdb" >"$scratch/hostile/sum64.pdb"

# The copy in FOLDER on the input "5", which fails for a missing second
# number; its status, then its standard error.
traced_run() {
    local status=0 errors
    errors=$(cd "$scratch/elsewhere" &&
        printf '5\n' | SUM64_STACK_TRACE=1 timeout 60 "$wine_run" "$prefix" "$1/sum64.exe" 2>&1 >/dev/null) || status=$?
    printf 'status %s\n%s\n' "$status" "$errors"
}

intact=$(traced_run "$scratch/intact")
hostile=$(traced_run "$scratch/hostile")
wanted=$(write_safely <<<"$intact")
failed=0
[[ $intact == "status 101"*"sum64::run_sum_command"*"sum64::process_entry"*"sum/program.cpp:"*"note: "* ]] ||
    { echo "FAILED the intact PDB does not name the frames:"$'\n'"$intact" >&2; failed=1; }
[ "$hostile" = "$wanted" ] ||
    { echo "FAILED with the hostile names:"$'\n'"$(cat -A <<<"$hostile")"$'\n'"wanted:"$'\n'"$(cat -A <<<"$wanted")" >&2; failed=1; }
[ $failed -eq 0 ] && echo "windows safe text: every unsafe character of the PDB's names written as U+FFFD"
exit $failed
