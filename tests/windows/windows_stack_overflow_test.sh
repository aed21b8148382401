#!/usr/bin/env bash
# The stack-overflow notice of the Windows build, and the status the shell
# sees: the low byte of the stack-overflow status 0xC00000FD, with which the
# program ends itself after the notice (Wine's own end would give 1).
# usage: windows_stack_overflow_test.sh PROBE.exe PREFIX
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PROBE.exe PREFIX" >&2; exit 2; }
probe=$1 prefix=$2
source "$(dirname "$0")/../support/required_tools.sh"
require_tools wine

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
"$(dirname "$0")/wine_run.sh" --no-input "$prefix" "$probe" exhaust-stack >/dev/null 2>"$errors" || status=$?
expected=$'\nthread \'main\' has overflowed its stack'
actual=$(cat "$errors"; echo x)
actual=${actual%$'\n'x}
if [ "$actual" != "$expected" ] || [ "$status" -ne $((0xFD)) ]; then
  echo "FAILED stack overflow: status $status, stderr $(printf '%q' "$actual")"
  exit 1
fi
echo "stack overflow: notice written, status $status"
