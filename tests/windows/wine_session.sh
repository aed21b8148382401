# Sourced by the Windows test scripts. start_wine_session PREFIX RESIDENT.exe
# makes a fresh Wine prefix of the caller's own and starts one resident Windows
# process in it, which keeps Wine's server up, so every later start is warm.
# At the caller's exit it ends exactly what it started: the resident process by
# its id, then the server of this prefix alone; and it removes the prefix,
# several hundred megabytes that no later run uses.

source "$(dirname "${BASH_SOURCE[0]}")/../support/required_tools.sh"

# The settings of every run in PREFIX: its own prefix, no display, UTF-8,
# and none of Wine's notes on standard error, which the tests compare.
# Without Wine the test is skipped.
use_wine_prefix() {
  require_tools wine wineboot wineserver
  WINEPREFIX=$(realpath -m "$1")
  export WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
}

# About one start in 3,000 with many at once, Wine fails before any code of
# ours runs and says so with this line on its virtual channel. After
# report_wine_start_failures, a run whose output holds it, and only such a
# run, may be run again.
export SUM64_WINE_START_FAILURE='err:virtual:virtual_alloc_first_teb'
report_wine_start_failures() {
  export WINEDEBUG=-all,err+virtual
}

boot_wine_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  local log=$WINEPREFIX.boot.log
  if ! wineboot -i >"$log" 2>&1; then
    cat "$log" >&2 || true
    echo "wineboot -i failed for $WINEPREFIX" >&2
    exit 1
  fi
}

# Boots the prefix once for every script that shares it, whichever asks
# first. The lock's descriptor is not handed to the boot: the server and the
# services it leaves running would hold the lock for as long as they live.
boot_wine_prefix_once() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  {
    flock 9
    [ -e "$WINEPREFIX.booted" ] || { boot_wine_prefix 9>&- && touch "$WINEPREFIX.booted"; }
  } 9>"$WINEPREFIX.lock"
}

start_wine_session() {
  use_wine_prefix "$1"
  rm -rf "$WINEPREFIX"
  wine_resident_pid=
  trap end_wine_session EXIT
  trap 'exit 130' INT TERM
  boot_wine_prefix
  wine "$2" </dev/null >/dev/null 2>&1 &
  wine_resident_pid=$!
}

end_wine_session() {
  if [ -n "$wine_resident_pid" ]; then
    kill "$wine_resident_pid" 2>/dev/null || true
    wait "$wine_resident_pid" 2>/dev/null || true
  fi
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.boot.log"
}
