#!/usr/bin/env bash
# Start-up of the Windows program under a warm Wine, beside a minimal
# MinGW-w64 program that reads the line and writes it back.
#
#   bench/run_wine.sh PATH_TO_SUM64_EXE PATH_TO_WINE_RESIDENT_EXE
#
# Both come from the Windows build (build/windows/sum64.exe and
# build/windows/tests/wine_resident.exe). SUM64_BENCH_RUNS sets the runs per
# measurement (default 41). The resident process keeps Wine's server up, so
# every measured start is warm.
set -euo pipefail

if [ $# -ne 2 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
resident=$(realpath "$2")
runs=${SUM64_BENCH_RUNS:-41}
work=$(mktemp -d)

# The tests' session of Wine, in a prefix of the benchmark's own; the
# measured starts are Wine's alone, without the tests' runner around them.
"$here/../tests/windows/wine_run.sh" --start "$work/prefix" "$resident"
trap '"$here/../tests/windows/wine_run.sh" --end "$work/prefix"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

${CC:-cc} -O2 -o "$work/measure" "$here/measure.c"
x86_64-w64-mingw32-gcc -O2 -static -o "$work/floor_line.exe" "$here/floor_line.c"
printf '3 4\n' >"$work/small.txt"

# Warm-up: the first starts load Wine's libraries.
for _ in 1 2 3; do
  wine "$work/floor_line.exe" <"$work/small.txt" >/dev/null
  wine "$program" <"$work/small.txt" >/dev/null
done

printf '%-22s %10s %8s %6s  %s\n' program median_s x_floor status stdout
read -r floor_seconds _ floor_status _ < <("$work/measure" "$runs" "$work/small.txt" file "$work/stdout" \
  wine "$work/floor_line.exe")
printf '%-22s %10.4f %8.2f %6s  %s\n' "floor (MinGW-w64 C)" "$floor_seconds" 1 "$floor_status" \
  "$(tr '\n' ' ' <"$work/stdout")"
read -r seconds _ status _ < <("$work/measure" "$runs" "$work/small.txt" file "$work/stdout" wine "$program")
awk -v s="$seconds" -v f="$floor_seconds" -v status="$status" -v out="$(tr '\n' ' ' <"$work/stdout")" \
  'BEGIN { printf "%-22s %10.4f %8.2f %6s  %s\n", "sum64.exe", s, s / f, status, out }'
