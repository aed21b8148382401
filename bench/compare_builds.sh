#!/usr/bin/env bash
# Compares builds of sum64 by single whole runs, interleaved: every round runs
# each build once on each input, in a new random order, so that a slow spell
# of the machine, or the memory that the run before left behind, falls on all
# of them alike. Inputs are generated into a temporary directory and removed.
#
#   bench/compare_builds.sh [LABEL=]PATH_TO_SUM64 [[LABEL=]PATH_TO_SUM64 ...]
#
# Environment: SUM64_BENCH_SIZE (bytes of each large line, default
# 100000000), SUM64_BENCH_ROUNDS (runs of each build on each input, default
# 9), SUM64_BENCH_INPUTS (default "mixed wide 19-digit one-digit small"),
# SUM64_BENCH_FROM (default "file pipe").
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
size=${SUM64_BENCH_SIZE:-100000000}
rounds=${SUM64_BENCH_ROUNDS:-9}
inputs=${SUM64_BENCH_INPUTS:-mixed wide 19-digit one-digit small}
froms=${SUM64_BENCH_FROM:-file pipe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${CC:-cc}" -O2 -o "$work/measure" "$here/measure.c"
"${CXX:-c++}" -O2 -std=c++20 -I "$here/.." -o "$work/generate_input" "$here/generate_input.cpp" \
  "$here/line_generator.cpp"

labels=()
paths=()
for argument in "$@"; do
  case $argument in
    *=*) labels+=("${argument%%=*}"); paths+=("$(realpath "${argument#*=}")") ;;
    *) labels+=("$(basename "$argument")"); paths+=("$(realpath "$argument")") ;;
  esac
done

for input in $inputs; do
  if [ "$input" = small ]; then
    printf '3 4\n' >"$work/small.txt"
  else
    "$work/generate_input" "$input" "$size" >"$work/$input.txt" 2>/dev/null
  fi
done

# One line a run: input, from, label, seconds, user, system, peak KiB, faults.
for _ in $(seq "$rounds"); do
  for input in $inputs; do
    for from in $froms; do
      for index in $(seq 0 $((${#paths[@]} - 1)) | shuf); do
        read -r seconds peak_kib _ user_seconds system_seconds faults < <("$work/measure" 1 "$work/$input.txt" \
          "$from" "$work/stdout" "${paths[$index]}")
        echo "$input $from ${labels[$index]} $seconds $user_seconds $system_seconds $peak_kib $faults"
      done
    done
  done
done >"$work/runs"

printf '%-9s %-5s %-12s %9s %9s %7s %7s %9s %7s\n' input from build median_s lowest_s user_s sys_s peak_MiB faults
for input in $inputs; do
  for from in $froms; do
    for label in "${labels[@]}"; do
      median() { awk -v i="$input" -v f="$from" -v l="$label" -v c="$1" '$1 == i && $2 == f && $3 == l { print $c }' \
        "$work/runs" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
      lowest=$(awk -v i="$input" -v f="$from" -v l="$label" '$1 == i && $2 == f && $3 == l { print $4 }' "$work/runs" |
        sort -g | head -n 1)
      peak=$(awk -v i="$input" -v f="$from" -v l="$label" '$1 == i && $2 == f && $3 == l && $7 > p { p = $7 } END { print p }' \
        "$work/runs")
      awk -v i="$input" -v f="$from" -v l="$label" -v m="$(median 4)" -v low="$lowest" -v u="$(median 5)" \
        -v y="$(median 6)" -v p="$peak" -v n="$(median 8)" \
        'BEGIN { printf "%-9s %-5s %-12s %9.4f %9.4f %7.3f %7.3f %9.1f %7d\n", i, f, l, m, low, u, y, p / 1024, n }'
    done
  done
done
