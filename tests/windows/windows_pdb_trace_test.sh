#!/usr/bin/env bash
# The Windows program's trace takes its names from the PDB beside it and from
# nothing else: the program holds no DWARF; with its own PDB the short trace
# names every frame from the failed check to main, each at its position, the
# first at the header's, an inlined call as a frame of its own, and the full
# trace positions every frame of the program; with no PDB, the PDB of another
# build, a debug record of another GUID or age, or anything else named
# sum64.pdb (cut, garbage, empty, a FIFO, a folder) beside the program, the
# same frames at the same addresses name nothing of the program (a damaged
# PDB: nothing but what the intact one names), and the report is complete
# with status 101; a PDB whose records make the system's library end the
# process (spoiled_pdb.py) leaves the trace complete and nameless. Nothing
# named sum64.pdb in the current folder is read, not even a PDB of this
# build with a function renamed. Each run starts in another folder than the
# program's, under a deadline, through wine_run.sh in PREFIX, that of the
# Windows tests.
#
#   tests/windows/windows_pdb_trace_test.sh SOURCE_DIR PROGRAM.exe OTHER_BUILD.pdb OBJDUMP PREFIX
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR PROGRAM.exe OTHER_BUILD.pdb OBJDUMP PREFIX" >&2; exit 2; }
source_dir=$1
program=$(realpath "$2")
other_pdb=$(realpath "$3")
objdump=$4
prefix=$(realpath -m "$5")
own_pdb=${program%.exe}.pdb
scratch=$(mktemp -d)
source "$(dirname "$0")/../support/required_tools.sh"
require_tools wine
wine_run=$(realpath "$(dirname "$0")/wine_run.sh")
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
    echo "FAILED $*" >&2
    failed=1
}

sections=$("$objdump" -h "$program")
[[ $sections == *.debug_* ]] && fail "the program holds DWARF sections"
[ -s "$own_pdb" ] || fail "no PDB beside the program"

mkdir "$scratch/elsewhere"

# Runs the copy in FOLDER on the input "5", which fails for a missing second number,
# from the folder elsewhere or CURRENT; prints its status, then its standard error.
traced_run() {
    local status=0 errors
    errors=$(cd "${3:-$scratch/elsewhere}" &&
        printf '5\n' | SUM64_STACK_TRACE=$2 timeout 60 "$wine_run" "$prefix" "$1/sum64.exe" 2>&1 >/dev/null) || status=$?
    printf 'status %s\n%s\n' "$status" "$errors"
}

# The lines of the source that the trace names: the failure point's capture
# (its column that of the capture's parenthesis), the call of the run in
# process_entry, main.
line_of() { grep -nF "$2" "$source_dir/$1" | head -1 | cut -d: -f1; }
capture=SourcePosition::current
failure_line=$(line_of sum/main.cpp "missing_element(numbers, 1, $capture())")
failure_text=$(sed -n "${failure_line}p" "$source_dir/sum/main.cpp")
failure_before=${failure_text%%"$capture()"*}
failure_column=$((${#failure_before} + ${#capture} + 1))
entry_line=$(line_of sum/main.cpp '        run_sum_command();')
main_line=$(line_of sum/program.cpp 'int main()')
header="status 101"$'\n\n'"thread 'main' failed at sum/main.cpp:$failure_line:$failure_column:"$'\n'
header+=$'index out of bounds: the len is 1 but the index is 1\nstack backtrace:'
closing='note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame'

mkdir "$scratch/own"
cp "$program" "$own_pdb" "$scratch/own/"
named=$(traced_run "$scratch/own" 1)
addresses=$(grep -oE '^ +[0-9]+: 0x[0-9a-f]+' <<<"$named" || true)
named_wanted="$header"
index=0
for frame in "sum64::run_sum_command at sum/main.cpp:$failure_line" "sum64::process_entry at sum/main.cpp:$entry_line" \
    "main at sum/program.cpp:$main_line"; do
    address=$(sed -n "$((index + 1))s/^ *[0-9]*: //p" <<<"$addresses")
    named_wanted+=$'\n'"$(printf '%4d: %s - %s\n             at %s' "$index" "$address" "${frame% at *}" "${frame##* at }")"
    index=$((index + 1))
done
named_wanted+=$'\n'"$closing"
[ "$named" = "$named_wanted" ] || fail "with its PDB:"$'\n'"$named"

# The full trace holds the short one's frames and positions every frame of
# the program's own.
full=$(traced_run "$scratch/own" full)
missing=$(grep -E '^ +(at|[0-9]+:) ' <<<"$named" | sed -E 's/^ +[0-9]+: //' | grep -vxF -f <(sed -E 's/^ +[0-9]+: //' <<<"$full") || true)
[ -z "$missing" ] || fail "the full trace lacks:"$'\n'"$missing"
unplaced=$(awk '/^ +[0-9]+: 0x[0-9a-f]+ - (sum64::|main$)/ { name = $0; getline; if ($1 != "at") print name }' <<<"$full")
[ -z "$unplaced" ] || fail "frames of the program without a position:"$'\n'"$unplaced"

# An overflow fails in add_numbers, which the compiler inlines into the run:
# its frame at the check, then the run's at the call, each positioned.
overflow=$(cd "$scratch/elsewhere" && { printf '9223372036854775807 1\n' |
    SUM64_STACK_TRACE=1 timeout 60 "$wine_run" "$prefix" "$scratch/own/sum64.exe" 2>&1 >/dev/null || true; } |
    sed -nE 's/^ +[0-9]+: 0x[0-9a-f]+ - (sum64::)?//p; s/^ +at //p' | head -4 | tr '\n' ' ')
overflow_line=$(line_of sum/main.cpp '"attempt to add with overflow"')
call_line=$(line_of sum/main.cpp 'print_sum(add_numbers(')
[ "$overflow" = "add_numbers sum/main.cpp:$overflow_line run_sum_command sum/main.cpp:$call_line " ] ||
    fail "the overflow's first frames: $overflow"

# What the trace is when no PDB of this build can be read.
nameless_wanted="$header"$'\n'"$addresses"$'\n'"$closing"
check_nameless() {
    local outcome
    outcome=$(traced_run "$scratch/$1" 1)
    [ "$outcome" = "$nameless_wanted" ] || fail "$1:"$'\n'"$outcome"
}
# The named trace beside its PDB and the nameless one without it, whatever
# the current folder FOLDER holds.
check_current_folder() {
    local outcome
    outcome=$(traced_run "$scratch/own" 1 "$scratch/$1")
    [ "$outcome" = "$named" ] || fail "$1 in the current folder, the program with its PDB:"$'\n'"$outcome"
    outcome=$(traced_run "$scratch/no-pdb" 1 "$scratch/$1")
    [ "$outcome" = "$nameless_wanted" ] || fail "$1 in the current folder, the program alone:"$'\n'"$outcome"
}
# The same trace, or the damaged form of the named one: every line left is a
# line of the named trace, and without names and positions it is the nameless.
check_damaged() {
    local outcome stripped foreign
    outcome=$(traced_run "$@")
    stripped=$(grep -v '^ *at ' <<<"$outcome" | sed -E 's/^( +[0-9]+: 0x[0-9a-f]+) - .*/\1/')
    foreign=$(grep -vxF -f <(printf '%s\n' "$named" "$addresses") <<<"$outcome" || true)
    [ "$stripped" = "$nameless_wanted" ] && [ -z "$foreign" ] || fail "$1 ${3:-}:"$'\n'"$outcome"
}

# A copy of the program whose debug record names another PDB: the byte at
# OFFSET after the record's RSDS mark changed (the GUID from 4, the age at 20).
record_changed() {
    mkdir "$scratch/$1"
    cp "$own_pdb" "$scratch/$1/"
    python3 - "$program" "$scratch/$1/sum64.exe" "$2" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"RSDS") + int(sys.argv[3])
data[at] ^= 0x01
open(sys.argv[2], "wb").write(data)
EOF
}

# A copy of the program beside something else named sum64.pdb, made by COMMAND.
beside() {
    mkdir "$scratch/$1"
    cp "$program" "$scratch/$1/"
    (cd "$scratch/$1" && eval "$2")
}

mkdir "$scratch/no-pdb"
cp "$program" "$scratch/no-pdb/"
check_nameless no-pdb
beside other-build "cp '$other_pdb' sum64.pdb"
check_nameless other-build
record_changed other-guid 4
check_nameless other-guid
record_changed other-age 20
check_nameless other-age

size=$(stat -c %s "$own_pdb")
beside empty ': >sum64.pdb'
beside cut-at-1000 "head -c 1000 '$own_pdb' >sum64.pdb"
beside cut-in-half "head -c $((size / 2)) '$own_pdb' >sum64.pdb"
beside cut-by-one "head -c $((size - 1)) '$own_pdb' >sum64.pdb"
beside garbage "head -c $size /dev/urandom >sum64.pdb"
beside garbage-after-header "{ head -c 4096 '$own_pdb'; head -c $((size - 4096)) /dev/urandom; } >sum64.pdb"
beside fifo 'mkfifo sum64.pdb'
beside folder 'mkdir sum64.pdb'
# A PDB of this build whose run_sum_command is named erase_all_files.
beside renamed "LC_ALL=C sed 's/run_sum_command/erase_all_files/g' '$own_pdb' >sum64.pdb"
cmp -s "$own_pdb" "$scratch/renamed/sum64.pdb" && fail "the renamed PDB is the PDB"
# Wine's library asserts on this PDB: the trace goes on by addresses, with
# nothing of the library's on standard error, the full trace too.
beside spoiled "'$(dirname "$0")/spoiled_pdb.py' '$own_pdb' main.cpp.obj sum64.pdb"
for case in empty garbage fifo folder spoiled; do
    check_nameless "$case"
done
full_nameless=$(grep -v '^ *at ' <<<"$full" | sed -E 's/^( +[0-9]+: 0x[0-9a-f]+) - .*/\1/')
spoiled_full=$(traced_run "$scratch/spoiled" full)
[ "$spoiled_full" = "$full_nameless" ] || fail "spoiled, the full trace:"$'\n'"$spoiled_full"
for case in cut-at-1000 cut-in-half cut-by-one garbage-after-header; do
    check_damaged "$scratch/$case" 1
done
# The debug record names the PDB without a folder, which the library would
# try from the current folder first: nothing there is read.
for case in empty garbage fifo folder cut-at-1000 cut-in-half cut-by-one garbage-after-header renamed spoiled; do
    check_current_folder "$case"
done

[ $failed -eq 0 ] && echo "windows PDB trace: named with its PDB, nameless and complete in every other case"
exit $failed
