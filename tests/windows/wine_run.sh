#!/usr/bin/env bash
# Runs every Windows program of the tests under Wine, in PREFIX: the one
# prefix of the Windows tests, booted by whichever run comes first. The
# fixture of the Windows tests starts one resident Windows process in it
# (--start), which keeps Wine's server up so that every start is warm, and
# at the end (--end) ends exactly that process by its id, then the server of
# this prefix alone, and removes the prefix.
#
# About one start in 3,000, with many at once, Wine fails before any code of
# ours runs: status 1, nothing on standard output, and on standard error a
# line of Wine's own channel for virtual memory, which every run here turns
# on. Such a run, and only such a run, is run again, on the same standard
# input: input that is not a terminal is read to its end first, and each run
# reads it from a file; each such start is logged in PREFIX.start-failures.log.
# A run whose output is a terminal, as on a console, is run once: what it
# writes cannot be read without taking the console from it.
# --no-input gives the program an empty standard input, as for a test program
# whose standard input, CTest's, is not its to read.
#
# Without Wine, the test is skipped (tests/support/required_tools.sh).
#
# usage: wine_run.sh [--no-input] PREFIX PROGRAM.exe [ARGUMENT...]
#        wine_run.sh --start PREFIX RESIDENT.exe | wine_run.sh --end PREFIX
set -euo pipefail
source "$(dirname "$0")/../support/required_tools.sh"

usage() {
    echo "usage: $0 [--no-input] PREFIX PROGRAM.exe [ARGUMENT...]" >&2
    echo "       $0 --start PREFIX RESIDENT.exe | $0 --end PREFIX" >&2
    exit 2
}

# The settings of every run: the prefix, no display, UTF-8, and of Wine's
# notes on standard error, which the tests compare, only those of its own
# start's failure.
use_prefix() {
    require_tools wine wineboot wineserver
    WINEPREFIX=$(realpath -m "$1")
    export WINEPREFIX WINEDEBUG=-all,err+virtual LANG=C.UTF-8
    unset DISPLAY WAYLAND_DISPLAY
}
start_failure='err:virtual:virtual_alloc_first_teb'

# Boots the prefix once for every run that shares it. The lock's descriptor
# is not handed to the boot: the server and the services it leaves running
# would hold the lock for as long as they live.
boot_once() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    {
        flock 9
        [ -e "$WINEPREFIX.booted" ] || {
            wineboot -i >"$WINEPREFIX.boot.log" 2>&1 9>&- ||
                { cat "$WINEPREFIX.boot.log" >&2; echo "wineboot -i failed for $WINEPREFIX" >&2; exit 1; }
            touch "$WINEPREFIX.booted"
        }
    } 9>"$WINEPREFIX.lock"
}

case ${1-} in
--start)
    [ $# -eq 3 ] || usage
    use_prefix "$2"
    boot_once
    # Detached from this script's output, so that CTest does not wait for it.
    wine "$3" </dev/null >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX.resident"
    exit 0
    ;;
--end)
    [ $# -eq 2 ] || usage
    use_prefix "$2"
    [ ! -e "$WINEPREFIX.resident" ] || kill "$(cat "$WINEPREFIX.resident")" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$WINEPREFIX".{boot.log,booted,lock,resident}
    exit 0
    ;;
esac

input=keep
if [ "${1-}" = --no-input ]; then
    input=none
    shift
fi
[ $# -ge 2 ] || usage
use_prefix "$1"
shift
boot_once

if [ -t 1 ] || [ -t 2 ]; then
    exec wine "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ $input = none ]; then
    : >"$scratch/in"
elif [ -t 0 ]; then
    input=terminal
else
    cat >"$scratch/in"
fi
for attempt in 1 2 3; do
    status=0
    if [ $input = terminal ]; then
        wine "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
    else
        wine "$@" <"$scratch/in" >"$scratch/out" 2>"$scratch/err" || status=$?
    fi
    [ "$status" -eq 1 ] && [ ! -s "$scratch/out" ] && grep -qF "$start_failure" "$scratch/err" || break
    # Kept out of the program's standard error, which the tests compare;
    # the log outlives the prefix.
    echo "$(date -u +%FT%TZ) attempt $attempt: Wine's own start failed: $*" >>"$WINEPREFIX.start-failures.log"
done
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
