#!/usr/bin/env bash
# The manual page renders without a warning, and every text it quotes (each
# line of its .EX blocks other than console examples) is one the program
# writes: the built program writes it for a real input, or, for the
# last-resort texts that no input brings about, the program's source holds it.
#
#   tests/documents/manual_page_test.sh PROGRAM MANUAL SOURCE_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(dirname "$0")
source "$here/roff_text.sh"
source "$here/example_shell.sh"

[ $# -eq 3 ] || { echo "usage: $0 PROGRAM MANUAL SOURCE_DIR" >&2; exit 2; }
source "$here/../support/required_tools.sh"
require_tools groff mandoc man
manual=$2
source_dir=$3
source "$here/../sources/layers.sh"
read_layers "$source_dir"

example_shell_setup "$1"

passed=0
failed=0
fail() {
    echo "$manual: $*" >&2
    failed=$((failed + 1))
}

# Rendering: groff with every warning for a printer and for a terminal,
# mandoc's checks, and man itself as a reader runs it, with and without a
# UTF-8 locale.
for device in ps utf8; do
    warnings=$(groff -ww -z -man -T$device "$manual" 2>&1)
    [ -z "$warnings" ] || fail "groff -T$device warns: $warnings"
done
warnings=$(mandoc -T lint "$manual" 2>&1) || fail "mandoc -T lint warns: $warnings"
# man-db's sandbox of its filters refuses the system calls of a preloaded
# library (libfaketime, which a reproducibility check's time variation
# preloads, fails its semaphore and the filters end with 127): the page is
# what is checked here, not the sandbox.
for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings=w -l "$manual" 2>&1 >/dev/null) ||
        fail "man -l fails in the locale $locale"
    [ -z "$warnings" ] || fail "man -l warns in the locale $locale: $warnings"
done

# The quoted texts, as a reader sees them.
quoted=()
in_block=false
block=()
while IFS= read -r source_line; do
    case $source_line in
    .EX) in_block=true; block=() ;;
    .EE)
        in_block=false
        [[ ${block[0]:-} == '$ '* ]] || quoted+=("${block[@]}")
        ;;
    *)
        if $in_block; then
            text=$(roff_to_text "$source_line") || fail "cannot read: $source_line"
            block+=("$text")
        fi
        ;;
    esac
done <"$manual"
rendered=$(render_manual "$manual" | sed 's/^ *//')
for text in "${quoted[@]}"; do
    grep -qxF -- "$text" <<<"$rendered" || fail "renders differently from: $text"
done

# A template is a text of the manual with its placeholders in braces; the
# manual shows each placeholder as its bare name.
plain_text() { sed 's/{\([A-Z][A-Z]*\)}/\1/g' <<<"$1"; }
template_regex() {
    sed -e 's/[][\.*^$+?(){}|]/\\&/g' \
        -e 's/\\{\(LEN\|INDEX\|CODE\|SIZE\|LINE\|COLUMN\)\\}/[0-9]+/g' \
        -e 's/\\{FILE\\}/[^:]+/g; s/\\{KIND\\}/[A-Za-z]+/g; s/\\{TEXT\\}/.+/g' <<<"$1"
}

checked=()
# The program ends with STATUS and writes a line of TEMPLATE for COMMAND.
written() {
    local status=$1 command=$2 template=$3 output actual_status=0
    checked+=("$(plain_text "$template")")
    output=$(run_example "$command") || actual_status=$?
    if [ "$actual_status" -ne "$status" ]; then
        fail "\$ $command: status $actual_status, not $status"
    elif ! grep -Exq -- "$(template_regex "$template")" <<<"${output%.}"; then
        fail "\$ $command: wrote no line \"$template\":"$'\n'"${output%.}"
    else
        passed=$((passed + 1))
    fi
}
# The program's source, tests left out, holds every PIECE of the text TEMPLATE.
in_source() {
    local template=$1 piece
    shift
    checked+=("$(plain_text "$template")")
    for piece in "$@"; do
        if ! grep -rqF --include='*.cpp' --include='*.hpp' --exclude='*_test.cpp' \
            -- "$piece" "${layers[@]/#/$source_dir/}"; then
            fail "no source file holds $piece, of: $template"
            return
        fi
    done
    passed=$((passed + 1))
}

written 101 "printf '5\n' | sum64" "thread 'main' failed at {FILE}:{LINE}:{COLUMN}:"
written 101 "printf '5\n' | sum64" 'note: run with SUM64_STACK_TRACE=1 to display a stack trace'
written 101 "printf '5\n' | SUM64_STACK_TRACE= sum64" \
    'note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame'
written 101 "printf '\n' | sum64" 'index out of bounds: the len is {LEN} but the index is {INDEX}'
written 101 "printf '5\n' | sum64" 'index out of bounds: the len is {LEN} but the index is {INDEX}'
written 101 "printf '1 x\n' | sum64" '请输入有效整数: IntegerParseError { kind: InvalidDigit }'
written 101 "printf '1 2 9223372036854775808\n' | sum64" '请输入有效整数: IntegerParseError { kind: PosOverflow }'
written 101 "echo '-9223372036854775809 1' | sum64" '请输入有效整数: IntegerParseError { kind: NegOverflow }'
written 101 "printf '9223372036854775807 1\n' | sum64" 'attempt to add with overflow'
written 101 "printf '\355\240\200\n' | sum64" \
    ': StreamError { kind: InvalidData, message: "stream did not contain valid UTF-8" }'
written 101 'sum64 < /' ': OsError { code: {CODE}, kind: {KIND}, message: "{TEXT}" }'
written 101 "printf '3 4\n' | sum64 > /dev/full" 'failed printing to stdout: {TEXT} (os error {CODE})'
written 134 "head -c 50000000 /dev/zero | tr '\0' 1 | (ulimit -v 16000; exec sum64)" \
    'memory allocation of {SIZE} bytes failed'
in_source ': StreamError { kind: InvalidData, message: "Windows stdin in console mode does not support non-UTF-16 input; encountered unpaired surrogate" }' \
    '"Windows stdin in console mode does not support non-UTF-16 input; encountered unpaired surrogate"'
in_source 'failed printing to stdout: failed to write the buffered data' \
    '"failed printing to stdout: "' '"failed to write the buffered data"'
in_source 'capacity overflow' '"capacity overflow"'
in_source 'fatal runtime error: I/O error: operation failed to complete synchronously, aborting' \
    '"fatal runtime error: I/O error: operation failed to complete synchronously, aborting\n"'
in_source "thread 'main' has overflowed its stack" "\"\\nthread '\"" "\"' has overflowed its stack\\n\""
in_source 'failed at {FILE}:{LINE}:{COLUMN}:' '"failed at "'
in_source 'thread failed again while reporting a failure; aborting' \
    '"thread failed again while reporting a failure; aborting\n"'

# Each quoted text is one of the checked ones, and each checked one is quoted;
# a line that is a placeholder alone stands for any text.
for text in "${quoted[@]}"; do
    [[ $text =~ ^[A-Z]+$ ]] && continue
    printf '%s\n' "${checked[@]}" | grep -xF -- "$text" >/dev/null || fail "quotes an unchecked text: $text"
done
for text in "${checked[@]}"; do
    printf '%s\n' "${quoted[@]}" | grep -xF -- "$text" >/dev/null || fail "does not quote: $text"
done

echo "manual page: $passed passed, $failed failed"
[ $failed -eq 0 ]
