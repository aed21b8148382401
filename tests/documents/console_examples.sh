#!/usr/bin/env bash
# Runs every console example of the documents with the built program and
# compares what it prints (standard output and standard error as a terminal
# shows them) with what the document shows, byte for byte.
#
#   tests/documents/console_examples.sh PROGRAM DOCUMENT...            check
#   tests/documents/console_examples.sh --refresh PROGRAM DOCUMENT...  write the program's output into the documents
#
# An example is a line "$ COMMAND" followed by the lines it prints, inside a
# ```console block of a Markdown file or an .EX/.EE block of a manual page.
# The command runs in the shell of tests/documents/example_shell.sh.
set -euo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/roff_text.sh"
source "$(dirname "$0")/example_shell.sh"
source "$(dirname "$0")/../support/required_tools.sh"
# A manual page's examples are read through groff.
require_tools groff

refresh=false
if [ "${1:-}" = --refresh ]; then
    refresh=true
    shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--refresh] PROGRAM DOCUMENT..." >&2; exit 2; }
program_argument=$1
shift

example_shell_setup "$program_argument"

passed=0
failed=0

# Checks (or refreshes) one document; writes the refreshed text to stdout.
process_document() {
    local document=$1 kind=markdown
    [[ $document == *.md ]] || kind=roff
    local -a lines
    mapfile -t lines <"$document"
    local rendered=''
    [ $kind = roff ] && ! $refresh && rendered=$(render_manual "$document" | sed 's/^ *//')

    local i=0 count=${#lines[@]} in_block=false
    local command='' command_line=0 expected='' actual
    finish_example() {
        [ -n "$command" ] || return 0
        actual=$(run_example "$command") || true
        actual=${actual%.}
        if [ -n "$actual" ] && [[ $actual != *$'\n' ]]; then
            echo "$document:$command_line: \$ $command: its output does not end with a line feed" >&2
            failed=$((failed + 1))
        elif $refresh; then
            local output_line
            [ -z "$actual" ] || while IFS= read -r output_line; do
                if [ $kind = roff ]; then text_to_roff "$output_line"; else printf '%s\n' "$output_line"; fi
            done <<<"${actual%$'\n'}"
        elif [ "$expected" = "$actual" ]; then
            passed=$((passed + 1))
        else
            echo "$document:$command_line: \$ $command" >&2
            diff -u --label shown <(printf '%s' "$expected") --label printed <(printf '%s' "$actual") >&2 || true
            failed=$((failed + 1))
        fi
        command=''
        expected=''
    }

    for ((i = 0; i < count; i++)); do
        local source_line=${lines[i]} text
        if ! $in_block; then
            if { [ $kind = markdown ] && [ "$source_line" = '```console' ]; } ||
               { [ $kind = roff ] && [ "$source_line" = .EX ]; }; then
                in_block=true
            fi
            $refresh && printf '%s\n' "$source_line"
            continue
        fi
        if { [ $kind = markdown ] && [ "$source_line" = '```' ]; } ||
           { [ $kind = roff ] && [ "$source_line" = .EE ]; }; then
            finish_example
            in_block=false
            $refresh && printf '%s\n' "$source_line"
            continue
        fi
        if [ $kind = roff ]; then
            if ! text=$(roff_to_text "$source_line"); then
                failed=$((failed + 1))
                $refresh && printf '%s\n' "$source_line"
                continue
            fi
            # What a reader sees must be what the check reads.
            if [ -n "$text" ] && ! $refresh && ! grep -qxF -- "$text" <<<"$rendered"; then
                echo "$document:$((i + 1)): renders differently from: $text" >&2
                failed=$((failed + 1))
            fi
        else
            text=$source_line
        fi
        if [[ $text == '$ '* ]]; then
            finish_example
            command=${text#'$ '}
            command_line=$((i + 1))
            $refresh && printf '%s\n' "$source_line"
        elif [ -n "$command" ]; then
            expected+=$text$'\n'
        else
            # A block that shows no command is no console example.
            $refresh && printf '%s\n' "$source_line"
        fi
    done
}

for document in "$@"; do
    if $refresh; then
        process_document "$document" >"$example_root/refreshed"
        cat "$example_root/refreshed" >"$document"
    else
        process_document "$document"
    fi
done

if $refresh; then
    echo "refreshed: $*"
    [ $failed -eq 0 ]
    exit
fi
echo "console examples: $passed passed, $failed failed"
if [ $failed -ne 0 ]; then
    echo "If the program's output changed on purpose, refresh the documents from the built program:" >&2
    echo "  tests/documents/console_examples.sh --refresh $program_argument $*" >&2
    exit 1
fi
