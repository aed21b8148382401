#!/usr/bin/env bash
# Whole-process benchmark of sum64 beside a floor and the peers a user would
# reach for. Inputs are generated into a temporary directory and removed.
#
#   bench/run_whole_process.sh [LABEL=]PATH_TO_SUM64 [[LABEL=]PATH_TO_SUM64 ...]
#
# Environment: SUM64_BENCH_SIZE (bytes of each large line, default 100000000),
# SUM64_BENCH_RUNS (runs per measurement, default 5), SUM64_BENCH_PEER_RUNS
# (runs of the slow peers, default 3), SUM64_BENCH_PEERS=0 to leave them out,
# SUM64_BENCH_TIMEOUT (seconds one run may take, default 30).
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
size=${SUM64_BENCH_SIZE:-100000000}
runs=${SUM64_BENCH_RUNS:-5}
peer_runs=${SUM64_BENCH_PEER_RUNS:-3}
with_peers=${SUM64_BENCH_PEERS:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc=${CC:-cc}
cxx=${CXX:-c++}
"$cc" -O2 -o "$work/measure" "$here/measure.c"
"$cxx" -O2 -std=c++20 -I "$here/.." -o "$work/generate_input" "$here/generate_input.cpp" \
  "$here/line_generator.cpp"
"$cc" -O2 -o "$work/floor" "$here/floor_read.c"
"$cc" -O2 -static -o "$work/floor_line" "$here/floor_line.c"
"$cxx" -O2 -std=c++20 -o "$work/from_chars" "$here/peer_from_chars.cpp"

# The programs under test: label and command.
labels=()
commands=()
add_program() { labels+=("$1"); commands+=("$2"); }
add_program floor "$work/floor"
for argument in "$@"; do
  case $argument in
    *=*) add_program "${argument%%=*}" "$(realpath "${argument#*=}")" ;;
    *) add_program sum64 "$(realpath "$argument")" ;;
  esac
done
sum64_count=$#
if [ "$with_peers" = 1 ]; then
  add_program from_chars "$work/from_chars"
  command -v mawk >/dev/null && add_program mawk "mawk {print(\$1+\$2);exit}"
  command -v gawk >/dev/null && add_program gawk "gawk {print(\$1+\$2);exit}"
  if command -v python3 >/dev/null; then
    python=$(python3 -c 'import sys; print(sys.executable)')
    add_program python3 "$python -c import*sys;n=[int(t)*for*t*in*sys.stdin.readline().split()];print(n[0]+n[1])"
  fi
fi

inputs=(mixed wide 19-digit one-digit small)
describe() {
  case $1 in
    mixed) echo "1 to 19 digits, some signed" ;;
    wide) echo "multi-byte white space" ;;
    19-digit) echo "19-digit tokens" ;;
    one-digit) echo "one-digit tokens" ;;
    small) echo "3 4" ;;
  esac
}
declare -A tokens
for input in mixed wide 19-digit one-digit; do
  tokens[$input]=$("$work/generate_input" "$input" "$size" 2>&1 >"$work/$input.txt")
done
printf '3 4\n' >"$work/small.txt"
tokens[small]=2

printf '%-6s %-5s %-11s %9s %7s %7s %6s %9s %7s %7s %6s  %s\n' \
  input from program median_s user_s sys_s MB/s peak_MiB faults x_floor status stdout
for input in "${inputs[@]}"; do
  bytes=$(stat -c %s "$work/$input.txt")
  limit=$(( (bytes + 8 * tokens[$input]) / 1024 + 4096 ))
  printf '# %s: %s bytes, %s tokens (%s), RSS limit %d MiB\n' "$input" "$bytes" "${tokens[$input]}" \
    "$(describe "$input")" $((limit / 1024))
  for from in file pipe; do
    floor_seconds=
    for index in "${!labels[@]}"; do
      label=${labels[$index]}
      count=$runs
      if [ "$index" -gt "$sum64_count" ] && [ "$input" != small ]; then count=$peer_runs; fi
      [ "$input" = small ] && count=$((runs * 4))
      # Arguments are separated by spaces; '*' stands for a space inside one.
      read -r -a argv <<<"${commands[$index]}"
      argv=("${argv[@]//\*/ }")
      read -r seconds peak_kib status user_seconds system_seconds faults < <("$work/measure" "$count" "$work/$input.txt" "$from" \
        "$work/stdout" "${argv[@]}")
      [ -z "$floor_seconds" ] && floor_seconds=$seconds
      if [ "$seconds" = timeout ]; then
        printf '%-6s %-5s %-11s %9s\n' "$input" "$from" "$label" ">${SUM64_BENCH_TIMEOUT:-30}s"
        continue
      fi
      awk -v input="$input" -v from="$from" -v label="$label" -v s="$seconds" -v b="$bytes" \
        -v kib="$peak_kib" -v faults="$faults" -v f="$floor_seconds" -v status="$status" -v u="$user_seconds" -v y="$system_seconds" \
        -v out="$(head -c 24 "$work/stdout" | tr '\n' ' ')" 'BEGIN {
          printf "%-6s %-5s %-11s %9.4f %7.3f %7.3f %6.0f %9.1f %7d %7.1f %6s  %s\n",
            input, from, label, s, u, y, b / s / 1e6, kib / 1024, faults, s / f, status, out }'
    done
  done
done

if command -v valgrind >/dev/null; then
  echo "# instructions executed on '3 4' (callgrind): total, and inside main"
  count_instructions() {
    local total in_main
    total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$work/small.txt" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *//p')
    in_main=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=main "$@" \
      <"$work/small.txt" 2>&1 >/dev/null | sed -n 's/.*Collected : *//p')
    echo "$total $in_main"
  }
  read -r floor_total floor_main < <(count_instructions "$work/floor_line")
  printf '%-22s %10s %10s %8s\n' program total in_main x_floor
  printf '%-22s %10d %10d %8.2f\n' "floor (static C)" "$floor_total" "$floor_main" 1
  for index in $(seq 1 "$sum64_count"); do
    read -r total in_main < <(count_instructions ${commands[$index]})
    awk -v label="${labels[$index]}" -v t="$total" -v m="$in_main" -v f="$floor_total" \
      'BEGIN { printf "%-22s %10d %10d %8.2f\n", label, t, m, t / f }'
  done
fi
