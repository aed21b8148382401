#!/usr/bin/env bash
# The header's FILE:LINE:COLUMN is defined by the source alone, so that every
# build prints the same whatever compiler made it: the line of the failure
# point's `SourcePosition::current()` and the column of that call's opening
# parenthesis. Checked for every position that the README and the manual page
# show and for every failure point that an input reaches, run with the real
# program (by RUNNER, for a program of another system; without the RUNNER,
# or where it ends with the skip code 77, the test is skipped).
#
#   tests/documents/failure_positions_test.sh SOURCE_DIR PROGRAM [RUNNER...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_DIR PROGRAM [RUNNER...]" >&2; exit 2; }
source_dir=$1
program=$2
shift 2
source "$(dirname "$0")/../sources/layers.sh"
source "$(dirname "$0")/../support/required_tools.sh"
[ $# -eq 0 ] || require_tools "$1"
read_layers "$source_dir"
export LC_ALL=C.UTF-8

failed=0
fail() {
    echo "FAILED $*" >&2
    failed=1
}

# Every capture is spelled as the position's definition assumes.
misspelled=$(cd "$source_dir" && grep -rnF --include='*.cpp' --include='*.hpp' --exclude=fatal_failure.hpp 'SourcePosition::current' \
    "${layers[@]}" tests | grep -vE '(^|[^A-Za-z0-9_:])SourcePosition::current\(\)' || true)
[ -z "$misspelled" ] || fail "failure points whose capture is spelled otherwise:"$'\n'"$misspelled"

# FILE:LINE:COLUMN of the capture on that line, from the source.
capture=SourcePosition::current
defined_position() {
    local file=$1 line=$2 text before
    text=$(sed -n "${line}p" "$source_dir/$file")
    [[ $text == *"$capture()"* ]] || return 1
    before=${text%%"$capture()"*}
    printf '%s:%s:%s' "$file" "$line" $((${#before} + ${#capture} + 1))
}

check_position() {
    local where=$1 position=$2 file line defined
    IFS=: read -r file line _ <<<"$position"
    defined=$(defined_position "$file" "$line") || { fail "$where: $position is no failure point"; return; }
    [ "$position" = "$defined" ] || fail "$where: $position, where the source places $defined"
}

for document in README.md doc/sum64.1; do
    while read -r position; do
        check_position "$document" "$position"
    done < <(grep -oE 'failed at [a-z_/]+\.(cpp|hpp):[0-9]+:[0-9]+' "$source_dir/$document" | sed 's/^failed at //' | sort -u)
done

# Input that reaches each failure point of the run, and text of sum/main.cpp
# at or above the point's capture, the first after it.
while IFS='|' read -r input anchor; do
    status=0
    errors=$(printf '%b' "$input" | "$@" "$program" 2>&1 >/dev/null) || status=$?
    # The program ends with 0 or 101; 77 is a runner's that cannot run it.
    [ "$status" -ne 77 ] || { echo "$errors" >&2; exit 77; }
    position=$(sed -n "s/^thread 'main' failed at \(.*\):\r*$/\1/p" <<<"$errors")
    line=$(awk -v anchor="$anchor" -v capture="$capture()" \
        'index($0, anchor) { found = 1 } found && index($0, capture) { print NR; exit }' "$source_dir/sum/main.cpp")
    wanted=$(defined_position sum/main.cpp "${line:-0}") || wanted="a capture after $anchor"
    [ "$position" = "$wanted" ] || fail "input $(printf '%q' "$input"): the program printed ${position:-no header}, not $wanted"
done <<'EOF'
\xff\n|read_input_line(input_line)
x\n|render_parse_error(*failure)
\n|missing_element(numbers, 0
5\n|missing_element(numbers, 1
9223372036854775807 1\n|"attempt to add with overflow"
EOF

[ $failed -eq 0 ] && echo "failure positions: those of the source, in the documents and from the program"
exit $failed
