#!/usr/bin/env bash
# The performance table of the README: for each generated input, the
# instructions per token and per byte (callgrind on a head of the line), the
# peak memory against the floor that keeps the line and its values, and the
# wall time against that floor, from a file and through a pipe, timed side
# by side in one hyperfine call. Inputs are generated into a temporary
# directory and removed.
#
#   bench/performance_table.sh [[LABEL=]PATH_TO_SUM64 ...]
#
# Without a program it builds one from this tree, into build/bench-BUILD,
# and measures that. Environment: SUM64_BENCH_BUILD (what it builds: release,
# the default, is -DCMAKE_BUILD_TYPE=Release; posix the flags of the posix
# preset; baseline a Release build that runs the forms for every machine;
# i686 and i686-baseline the same for 32-bit x86), SUM64_BENCH_SIZE (bytes
# of each line, default 100000000), SUM64_BENCH_HEAD (bytes of the head that
# callgrind runs, default 10000000), SUM64_BENCH_RUNS (hyperfine runs of
# each command, default 10), SUM64_BENCH_INPUTS (default "mixed wide
# 19-digit one-digit"), SUM64_BENCH_SMOKE=1 to check the pieces on tiny
# lines, with a run or two each.
set -euo pipefail

if [ "${1-}" = -h ] || [ "${1-}" = --help ]; then
  sed -n '2,21p' "$0"
  exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${SUM64_BENCH_BUILD:-release}
size=${SUM64_BENCH_SIZE:-100000000}
head_size=${SUM64_BENCH_HEAD:-10000000}
runs=${SUM64_BENCH_RUNS:-10}
inputs=${SUM64_BENCH_INPUTS:-mixed wide 19-digit one-digit}
warmup=3
if [ "${SUM64_BENCH_SMOKE:-0}" = 1 ]; then
  size=20000 head_size=2000 runs=2 warmup=0
fi

for tool in hyperfine valgrind /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing; scripts/install-tools.sh installs it" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs under test, built here when none is named.
labels=()
programs=()
if [ $# -eq 0 ]; then
  configure=(-DCMAKE_BUILD_TYPE=Release -DSUM64_TESTS=OFF -DSUM64_BENCHMARKS=OFF)
  case $build in
    release) ;;
    posix) configure[0]=-DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    baseline) configure+=(-DSUM64_BASELINE_FORMS=ON) ;;
    i686) configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake") ;;
    i686-baseline)
      configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" -DSUM64_BASELINE_FORMS=ON) ;;
    *)
      echo "$0: SUM64_BENCH_BUILD is release, posix, baseline, i686 or i686-baseline, not $build" >&2
      exit 2 ;;
  esac
  build_dir=$root/build/bench-$build
  echo "# building $build: cmake ${configure[*]}" >&2
  cmake -S "$root" -B "$build_dir" "${configure[@]}" >"$work/configure.log" ||
    { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$build_dir" --target sum64 >"$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
  labels+=("sum64 ($build)")
  programs+=("$build_dir/sum64")
else
  for argument in "$@"; do
    case $argument in
      *=*) labels+=("${argument%%=*}"); programs+=("$(realpath "${argument#*=}")") ;;
      *) labels+=("$argument"); programs+=("$(realpath "$argument")") ;;
    esac
  done
fi

cc=${CC:-cc}
# Static, as the program is: no loader's work in their times.
"$cc" -O2 -static -o "$work/floor" "$here/floor_values.c"
"$cc" -O2 -static -o "$work/floor_read" "$here/floor_read.c"
"$cc" -O2 -static -o "$work/floor_line" "$here/floor_line.c"
"${CXX:-c++}" -O2 -std=c++20 -I "$root" -o "$work/generate_input" "$here/generate_input.cpp" \
  "$here/line_generator.cpp"

instructions() { # PROGRAM [ARGUMENT...] < INPUT: what callgrind counts in the whole run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : *//p'
}
peak_kib() { # PROGRAM [ARGUMENT...] < INPUT: the peak resident set
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null && cat "$work/peak"
}
# The medians and the fastest runs of a hyperfine CSV, in its order.
times_of() { awk -F, 'NR > 1 { print $4, $7 }' "$1"; }

echo "| input | program | instructions per token | per byte | peak memory vs the floor | wall vs the floor, file | wall vs the floor, pipe |"
echo "|---|---|---|---|---|---|---|"
for input in $inputs; do
  file=$work/$input.txt
  head=$work/$input.head
  tokens=$("$work/generate_input" "$input" "$size" 2>&1 >"$file")
  head_tokens=$("$work/generate_input" "$input" "$head_size" 2>&1 >"$head")
  bytes=$(stat -c %s "$file")
  head_bytes=$(stat -c %s "$head")
  floor_kib=$(peak_kib "$work/floor" "$tokens" <"$file")
  read_kib=$(peak_kib "$work/floor_read" <"$file")

  commands=("$work/floor $tokens < $file" "$work/floor_read < $file")
  for program in "${programs[@]}"; do commands+=("$program < $file"); done
  commands+=("cat $file | $work/floor $tokens" "cat $file | $work/floor_read")
  for program in "${programs[@]}"; do commands+=("cat $file | $program"); done
  hyperfine --style none --warmup "$warmup" --runs "$runs" --export-csv "$work/times.csv" "${commands[@]}" \
    >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
  mapfile -t times < <(times_of "$work/times.csv")
  count=${#programs[@]}

  details="# $input: $bytes bytes, $tokens tokens; head $head_bytes bytes, $head_tokens tokens."
  details+=" Peak KiB: floor $floor_kib, read-only floor $read_kib"
  for index in "${!programs[@]}"; do
    program=${programs[$index]}
    total=$(instructions "$program" <"$head")
    kib=$(peak_kib "$program" <"$file")
    details+=", ${labels[$index]} $kib"
    awk -v input="$input" -v label="${labels[$index]}" -v total="$total" -v tokens="$head_tokens" \
      -v bytes="$head_bytes" -v kib="$kib" -v floor_kib="$floor_kib" \
      -v file_floor="${times[0]}" -v file_self="${times[$((2 + index))]}" \
      -v pipe_floor="${times[$((2 + count))]}" -v pipe_self="${times[$((4 + count + index))]}" '
      function ratio(self, floor,   s, f) {
        split(self, s, " "); split(floor, f, " ")
        return sprintf("%.2f (%.2f)", s[1] / f[1], s[2] / f[2])
      }
      BEGIN {
        printf "| %s | %s | %.1f | %.2f | %.3f | %s | %s |\n", input, label, total / tokens, total / bytes,
          kib / floor_kib, ratio(file_self, file_floor), ratio(pipe_self, pipe_floor)
      }'
  done
  details+=". Median/fastest ms, from a file | through a pipe:"
  for index in "${!commands[@]}"; do
    [ "$index" -eq $((2 + count)) ] && details+=" |"
    details+=$(awk -v t="${times[$index]}" 'BEGIN { split(t, v, " "); printf " %.1f/%.1f", v[1] * 1e3, v[2] * 1e3 }')
  done
  printf '%s\n' "$details" >>"$work/details"
  rm -f "$file" "$head"
done

printf '3 4\n' >"$work/small.txt"
echo
echo "Wall: the ratio of the medians (of the fastest runs) of $runs runs each, after $warmup warm-up runs;"
echo "the commands of each input in order: the floor, the read-only floor, then each program."
cat "$work/details"
echo "# '3 4': instructions, the static C floor that reads the line and writes it back: $(instructions \
  "$work/floor_line" <"$work/small.txt")"
for index in "${!programs[@]}"; do
  echo "# '3 4': instructions, ${labels[$index]}: $(instructions "${programs[$index]}" <"$work/small.txt")"
done
