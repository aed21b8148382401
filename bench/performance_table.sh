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
# Without a program it builds one from this tree into build/bench-BUILD and
# measures that; named programs are measured side by side. Environment:
#   SUM64_BENCH_BUILD   what it builds and how it runs the programs: release
#                       (the default: -DCMAKE_BUILD_TYPE=Release), posix (the
#                       posix preset's build type), baseline (Release on the
#                       forms for every machine), i686 and i686-baseline (the
#                       same for 32-bit x86), aarch64 and s390x (Release,
#                       run under qemu-user, wall time and memory only)
#   SUM64_BENCH_SIZE    bytes of each line (default 100000000)
#   SUM64_BENCH_HEAD    bytes of the head that callgrind runs (default 10000000)
#   SUM64_BENCH_RUNS    hyperfine runs of each command (default 10)
#   SUM64_BENCH_INPUTS  default "mixed wide 19-digit one-digit"
#   SUM64_BENCH_PEERS=1 adds the programs a user might write instead: wall
#                       time and memory, in a hyperfine call of their own of
#                       SUM64_BENCH_PEER_RUNS runs (default 3), each cut short
#                       after SUM64_BENCH_TIMEOUT seconds (default 30)
#   SUM64_BENCH_SMOKE=1 checks the pieces on lines of 20 kB, two runs each
set -euo pipefail

if [ "${1-}" = -h ] || [ "${1-}" = --help ]; then
  sed -n '2,28p' "$0"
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

# The machine the programs are built for: the compiler of the floors, the
# emulator that runs them, and whether callgrind can count them.
toolchain=
cc=${CC:-cc}
emulator=()
case $build in
  release | posix | baseline) ;;
  i686 | i686-baseline) toolchain=i686-linux-gnu cc=i686-linux-gnu-gcc ;;
  aarch64 | s390x) toolchain=$build-linux-gnu cc=$build-linux-gnu-gcc emulator=("qemu-$build") ;;
  *)
    echo "$0: SUM64_BENCH_BUILD is release, posix, baseline, i686, i686-baseline, aarch64 or s390x, not $build" >&2
    exit 2 ;;
esac
tools=(hyperfine /usr/bin/time "$cc" "${emulator[@]}")
counted=0
if [ ${#emulator[@]} -eq 0 ]; then
  counted=1
  tools+=(valgrind)
fi
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing; scripts/install-tools.sh installs it" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The commands under test, each a label and its words as one line of
# shell words (printf %q).
labels=()
commands=()
add_command() { labels+=("$1"); shift; commands+=("$(printf '%q ' "$@")"); }
if [ $# -eq 0 ]; then
  configure=(-DCMAKE_BUILD_TYPE=Release -DSUM64_TESTS=OFF -DSUM64_BENCHMARKS=OFF)
  [ "$build" = posix ] && configure[0]=-DCMAKE_BUILD_TYPE=RelWithDebInfo
  [ -n "$toolchain" ] && configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake")
  case $build in *baseline) configure+=(-DSUM64_BASELINE_FORMS=ON) ;; esac
  build_dir=$root/build/bench-$build
  echo "# building $build: cmake ${configure[*]}" >&2
  if ! cmake -S "$root" -B "$build_dir" "${configure[@]}" >"$work/build.log" ||
    ! cmake --build "$build_dir" --target sum64 >>"$work/build.log"; then
    cat "$work/build.log" >&2
    exit 1
  fi
  add_command "sum64 ($build)" "${emulator[@]}" "$build_dir/sum64"
else
  for argument in "$@"; do
    case $argument in
      *=*) add_command "${argument%%=*}" "${emulator[@]}" "$(realpath "${argument#*=}")" ;;
      *) add_command "$argument" "${emulator[@]}" "$(realpath "$argument")" ;;
    esac
  done
fi
programs=${#commands[@]}

# Static, as the program is: no loader's work in their times.
"$cc" -O2 -static -o "$work/floor" "$here/floor_values.c"
"$cc" -O2 -static -o "$work/floor_read" "$here/floor_read.c"
"$cc" -O2 -static -o "$work/floor_line" "$here/floor_line.c"
"${CXX:-c++}" -O2 -std=c++20 -I "$root" -o "$work/generate_input" "$here/generate_input.cpp" \
  "$here/line_generator.cpp"
# The peers are timed in a call of their own, with fewer runs, each run cut
# short after SUM64_BENCH_TIMEOUT seconds: mawk takes half a minute on the
# wide line.
peer_runs=${SUM64_BENCH_PEER_RUNS:-3}
limit=(timeout "${SUM64_BENCH_TIMEOUT:-30}")
if [ "${SUM64_BENCH_PEERS:-0}" = 1 ]; then
  "${CXX:-c++}" -O2 -std=c++20 -o "$work/from_chars" "$here/peer_from_chars.cpp"
  add_command from_chars "${limit[@]}" "$work/from_chars"
  for awk in mawk gawk; do
    # shellcheck disable=SC2016 # awk's fields, not the shell's
    command -v "$awk" >/dev/null && add_command "$awk" "${limit[@]}" "$awk" '{print $1+$2; exit}'
  done
  command -v python3 >/dev/null && add_command python3 "${limit[@]}" python3 -c \
    'import sys; n=[int(t) for t in sys.stdin.readline().split()]; print(n[0]+n[1])'
fi

run() { # COMMAND [PREFIX...] < INPUT: runs the command's words after the prefix
  local -a words
  eval "words=($1)"
  shift
  "$@" "${words[@]}"
}
instructions() { # COMMAND < INPUT: what callgrind counts in the whole run, in an empty
  # environment: the C library's start-up reads every variable
  run "$1" env -i "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p'
}
peak_kib() { # COMMAND < INPUT: the peak resident set, and the exit status
  local status=0
  run "$1" /usr/bin/time -f %M -o "$work/peak" >/dev/null 2>&1 || status=$?
  echo "$(tail -n 1 "$work/peak") $status"
}
# One hyperfine call: the floor and each COMMAND with the file as standard
# input, then the same through a pipe. Sets file_times and pipe_times, the
# median and the fastest run of each, the floor's first. A peer may fail on
# what it does not read (white space beyond ASCII); a program under test
# must succeed, which the run for its memory checks.
side_by_side() { # RUNS WARMUP COMMAND...
  local runs=$1 warmup=$2 command all
  shift 2
  local timed=() count=$(($# + 1))
  for command in "$floor" "$@"; do timed+=("$command< $quoted"); done
  for command in "$floor" "$@"; do timed+=("cat $quoted | $command"); done
  hyperfine --style none --warmup "$warmup" --runs "$runs" --export-csv "$work/times.csv" --ignore-failure \
    "${timed[@]}" >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
  mapfile -t all < <(awk -F, 'NR > 1 { print $4, $7 }' "$work/times.csv")
  file_times=("${all[@]:0:count}")
  pipe_times=("${all[@]:count:count}")
}
milliseconds() { awk -v t="$1" 'BEGIN { split(t, v, " "); printf "%.1f/%.1f", v[1] * 1e3, v[2] * 1e3 }'; }

floor_words=("${emulator[@]}" "$work/floor")
floor_read=$(printf '%q ' "${emulator[@]}" "$work/floor_read")
echo "| input | program | instructions per token | per byte | peak memory vs the floor | wall vs the floor, file | wall vs the floor, pipe |"
echo "|---|---|---|---|---|---|---|"
for input in $inputs; do
  file=$work/$input.txt
  head=$work/$input.head
  quoted=$(printf %q "$file")
  tokens=$("$work/generate_input" "$input" "$size" 2>&1 >"$file")
  head_tokens=$("$work/generate_input" "$input" "$head_size" 2>&1 >"$head")
  bytes=$(stat -c %s "$file")
  head_bytes=$(stat -c %s "$head")
  floor=$(printf '%q ' "${floor_words[@]}" "$tokens")
  read -r floor_kib _ < <(peak_kib "$floor" <"$file")
  read -r read_kib _ < <(peak_kib "$floor_read" <"$file")

  # The programs beside the floor and the read-only floor, then the peers
  # beside the floor again: each ratio is to the floor of its own call.
  side_by_side "$runs" "$warmup" "$floor_read" "${commands[@]:0:programs}"
  details="# $input: $bytes bytes, $tokens tokens; head $head_bytes bytes, $head_tokens tokens."
  details+=" Peak KiB and median/fastest ms from a file | through a pipe: floor $floor_kib"
  details+=" $(milliseconds "${file_times[0]}") | $(milliseconds "${pipe_times[0]}"); read-only floor $read_kib"
  details+=" $(milliseconds "${file_times[1]}") | $(milliseconds "${pipe_times[1]}")"
  offset=2
  for index in "${!commands[@]}"; do
    if [ "$index" -eq "$programs" ]; then
      side_by_side "$peer_runs" 1 "${commands[@]:programs}"
      details+="; beside the peers, floor $(milliseconds "${file_times[0]}") | $(milliseconds "${pipe_times[0]}")"
      offset=$((1 - programs))
    fi
    command=${commands[$index]}
    read -r kib status < <(peak_kib "$command" <"$file")
    if [ "$index" -lt "$programs" ] && [ "$status" != 0 ]; then
      echo "$0: ${labels[$index]} ended with status $status on the $input line" >&2
      exit 1
    fi
    total=-
    [ "$counted" = 1 ] && [ "$index" -lt "$programs" ] && total=$(instructions "$command" <"$head")
    file_self=${file_times[$((offset + index))]}
    pipe_self=${pipe_times[$((offset + index))]}
    details+="; ${labels[$index]} $kib $(milliseconds "$file_self") | $(milliseconds "$pipe_self")"
    awk -v input="$input" -v label="${labels[$index]}" -v total="$total" -v tokens="$head_tokens" \
      -v bytes="$head_bytes" -v kib="$kib" -v floor_kib="$floor_kib" -v status="$status" \
      -v file_floor="${file_times[0]}" -v file_self="$file_self" \
      -v pipe_floor="${pipe_times[0]}" -v pipe_self="$pipe_self" '
      # Hyperfine takes the shell'"'"'s start from each time, which can leave
      # nothing of a run on a tiny line.
      function quotient(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
      function ratio(self, floor,   s, f) {
        split(self, s, " "); split(floor, f, " ")
        return quotient(s[1], f[1]) " (" quotient(s[2], f[2]) ")"
      }
      BEGIN {
        if (status == 124) label = label " (cut short)"
        else if (status != 0) label = label " (status " status ")"
        printf "| %s | %s | %s | %s | %.3f | %s | %s |\n", input, label,
          total == "-" ? "-" : sprintf("%.1f", total / tokens), total == "-" ? "-" : sprintf("%.2f", total / bytes),
          kib / floor_kib, ratio(file_self, file_floor), ratio(pipe_self, pipe_floor)
      }'
  done
  printf '%s.\n' "$details" >>"$work/details"
  rm -f "$file" "$head"
done

echo
echo "Wall: the ratio of the medians (of the fastest runs) of $runs runs each, after $warmup warm-up runs$(
  [ ${#commands[@]} -gt "$programs" ] && echo "; the peers' of $peer_runs runs after one")."
cat "$work/details"
if [ "$counted" = 1 ]; then
  printf '3 4\n' >"$work/small.txt"
  echo "# '3 4', instructions: the static C floor that reads the line and writes it back" \
    "$(instructions "$(printf '%q' "$work/floor_line")" <"$work/small.txt")"
  for index in $(seq 0 $((programs - 1))); do
    echo "# '3 4', instructions: ${labels[$index]} $(instructions "${commands[$index]}" <"$work/small.txt")"
  done
fi
