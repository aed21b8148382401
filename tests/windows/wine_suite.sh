#!/usr/bin/env bash
# The Wine session of the Windows end-to-end tests, as the setup and the
# clean-up of their CTest fixture: `start` boots PREFIX if need be and leaves
# one resident Windows process in it, which keeps Wine's server up so that
# every case starts warm; `end` ends that process by its id, then the server
# of this prefix alone, and removes the prefix.
# usage: wine_suite.sh start PREFIX RESIDENT.exe | wine_suite.sh end PREFIX
set -euo pipefail
. "$(dirname "$0")/wine_session.sh"
case "${1-}:$#" in
start:3)
  use_wine_prefix "$2"
  boot_wine_prefix_once
  # Detached from this script's output, so that CTest does not wait for it.
  wine "$3" </dev/null >/dev/null 2>&1 &
  echo $! >"$WINEPREFIX.resident"
  ;;
end:2)
  use_wine_prefix "$2"
  if [ -e "$WINEPREFIX.resident" ]; then
    kill "$(cat "$WINEPREFIX.resident")" 2>/dev/null || true
  fi
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX".{boot.log,booted,lock,resident}
  ;;
*)
  echo "usage: $0 start PREFIX RESIDENT.exe | $0 end PREFIX" >&2
  exit 2
  ;;
esac
