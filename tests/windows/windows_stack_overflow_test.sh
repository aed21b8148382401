#!/usr/bin/env bash
# The stack-overflow notice of the Windows build, and the status the shell
# sees: under Wine the system's end reaches a Windows parent as 0, so only the
# shell tells that the process did not end as a success or a failure report.
# Runs in the end-to-end tests' prefix, which their resident process keeps warm.
# usage: windows_stack_overflow_test.sh PROBE.exe PREFIX
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PROBE.exe PREFIX" >&2; exit 2; }
probe=$1 prefix=$2

. "$(dirname "$0")/wine_session.sh"
use_wine_prefix "$prefix"
boot_wine_prefix_once
errors=$(mktemp)
status=0
wine "$probe" exhaust-stack </dev/null >/dev/null 2>"$errors" || status=$?
expected=$'\nthread \'main\' has overflowed its stack'
actual=$(cat "$errors"; echo x)
rm -f "$errors"
actual=${actual%$'\n'x}
if [ "$actual" != "$expected" ] || [ "$status" -eq 0 ] || [ "$status" -eq 101 ]; then
  echo "FAILED stack overflow: status $status, stderr $(printf '%q' "$actual")"
  exit 1
fi
echo "stack overflow: notice written, status $status"
