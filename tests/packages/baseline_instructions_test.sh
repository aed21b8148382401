#!/usr/bin/env bash
# The 32-bit x86 program runs on the i686 baseline, which promises no SSE:
# no function of it uses the SSE registers but those of its SSE2 form,
# which the dispatch takes only where the machine has SSE2, and the C
# library's own variants, which it chooses the same way.
#
#   tests/packages/baseline_instructions_test.sh PROGRAM OBJDUMP
# Exits with 77 (skipped) where the disassembler is missing.
set -euo pipefail
# The disassembler's output is read as the C locale writes it.
export LC_ALL=C
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM OBJDUMP" >&2; exit 2; }
program=$1
objdump=$2
command -v "$objdump" >/dev/null || { echo "no $objdump: skipped" >&2; exit 77; }

# Every function that names an SSE register, with its demangled name.
users=$("$objdump" -d -C --no-show-raw-insn "$program" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
    /%xmm/ && name != "" { print name; name = "" }')
[ -n "$users" ] || { echo "no function uses the SSE registers: is the SSE2 form missing?" >&2; exit 1; }
stray=$(printf '%s\n' "$users" | grep -Ev '^sum64::sse2::|^__[a-z0-9_]+_(sse2|ssse3|sse4_1|sse4_2|sse42)(_[a-z0-9_]+)?$' || true)
if [ -n "$stray" ]; then
    echo "functions outside the SSE2 form that use the SSE registers:" >&2
    printf '%s\n' "$stray" >&2
    exit 1
fi
printf '%s\n' "$users" | grep -q '^sum64::sse2::walk_line_piece' ||
    { echo "the SSE2 form's walk uses no SSE register" >&2; exit 1; }
echo "only the SSE2 form and the C library's SSE variants use the SSE registers"
