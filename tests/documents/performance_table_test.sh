#!/usr/bin/env bash
# The command behind the README's performance table still runs: on lines of
# 20 kB and two runs each, it generates every input, builds its floors and
# prints a row of figures for each input and the instructions of '3 4'.
# Nothing here depends on how fast anything is.
#
#   tests/documents/performance_table_test.sh PROGRAM SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM SOURCE_DIR" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_tools hyperfine valgrind /usr/bin/time cc c++

table=$(SUM64_BENCH_SMOKE=1 "$2/bench/performance_table.sh" "sum64=$1")
number='[0-9]+(\.[0-9]+)?'
# On lines this short a run can take no measurable time beside the shell's
# start, and its ratio is then "-".
wall="($number|-) \(($number|-)\)"
failed=0
for input in mixed wide 19-digit one-digit; do
  row="^\| $input \| sum64 \| $number \| $number \| $number \| $wall \| $wall \|$"
  grep -qE "$row" <<<"$table" || { echo "no row of figures for $input"; failed=1; }
done
grep -qE "^# '3 4', instructions: sum64 [0-9]+$" <<<"$table" || { echo "no instructions of '3 4'"; failed=1; }
[ "$failed" -eq 0 ] || { printf '%s\n' "$table"; exit 1; }
echo "every input has its row"
