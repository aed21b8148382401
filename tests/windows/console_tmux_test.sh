#!/usr/bin/env bash
# The Windows program on a real console: Wine's console on a tmux pane, where
# typed keys arrive through ReadConsoleW (Enter as CR LF, Ctrl-Z as its own
# unit) and the output code page, 437, sends every write through
# WriteConsoleW. Checks what the pane shows and the exit status of one case,
# run by wine_run.sh in the prefix of the Windows tests.
# usage: console_tmux_test.sh PROGRAM.exe PREFIX CASE
#   CASE: sum-on-enter, sum-on-ctrl-z-twice or bad-token
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PROGRAM.exe PREFIX CASE" >&2; exit 2; }
program=$(realpath "$1") prefix=$2 case=$3

source "$(dirname "$0")/../support/required_tools.sh"
require_tools tmux wine
wine_run=$(realpath "$(dirname "$0")/wine_run.sh")
unset SUM64_STACK_TRACE TMUX

# A server of our own on a private socket: killing it ends only our panes.
socket=sum64-console-$$
console() { tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'console kill-server 2>/dev/null || true' EXIT

passed=0
failed=0

# The pane's lines, without the empty ones below them.
pane_text() {  # SESSION
  console capture-pane -p -t "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

fail() {  # SESSION WHY
  failed=$((failed + 1))
  echo "FAILED $1: $2"
  pane_text "$1" 2>/dev/null | sed 's/^/  | /' || true
}

# The program in a pane of its own. Keys typed before Wine's console has put
# the terminal into raw input would be cooked by the terminal first, so this
# waits for that. `stty susp undef` lets Ctrl-Z reach the program.
start_program() {  # SESSION
  console new-session -d -x 120 -y 30 -s "$1" \
    "stty susp undef; '$wine_run' '$prefix' '$program'; echo \"-- status \$? --\"; exec sleep 600"
  local tty
  tty=$(console display-message -p -t "$1" '#{pane_tty}')
  for _ in $(seq 300); do
    stty -F "$tty" -a 2>/dev/null | grep -q -- '-icanon' && return 0
    sleep 0.1
  done
  fail "$1" "the console never took the terminal"
  return 1
}

# The pane's lines once the program has ended.
pane_after_exit() {  # SESSION
  local text
  for _ in $(seq 300); do
    text=$(pane_text "$1")
    if grep -q -- '^-- status [0-9]* --$' <<<"$text"; then
      printf '%s\n' "$text"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Types the keys (tmux key names), then compares the whole pane.
expect_pane() {  # SESSION EXPECTED KEY...
  local session=$1 expected=$2 shown
  shift 2
  start_program "$session" || return 0
  for key in "$@"; do console send-keys -t "$session" "$key"; done
  if ! shown=$(pane_after_exit "$session"); then
    fail "$session" "the program did not end"
  elif [ "$shown" != "$expected" ]; then
    fail "$session" "the pane differs from:"$'\n'"$expected"
  else
    passed=$((passed + 1))
  fi
}

# The report of a bad token, its Chinese text converted for the console.
expect_bad_token_report() {  # SESSION
  local session=$1 shown
  start_program "$session" || return 0
  for key in '1' Space 'x' Enter; do console send-keys -t "$session" "$key"; done
  if ! shown=$(pane_after_exit "$session"); then
    fail "$session" "the program did not end"
  elif ! grep -qx "thread 'main' failed at sum/main.cpp:[0-9]*:[0-9]*:" <<<"$shown" ||
       ! grep -qxF '请输入有效整数: IntegerParseError { kind: InvalidDigit }' <<<"$shown" ||
       [ "$(tail -n 1 <<<"$shown")" != '-- status 101 --' ]; then
    fail "$session" "no report of the bad token, or another status"
  else
    passed=$((passed + 1))
  fi
}

case $case in
# Typed text, Enter: the line ends with CR LF.
sum-on-enter) expect_pane "$case" $'3 4\n7\n-- status 0 --' '3' Space '4' Enter ;;
# Ctrl-Z after text hands the text over without itself; Ctrl-Z at once again
# ends the input. The sum follows the typed text on its line.
sum-on-ctrl-z-twice) expect_pane "$case" $'12 315\n-- status 0 --' '1' '2' Space '3' C-z C-z ;;
bad-token) expect_bad_token_report "$case" ;;
*) echo "no console case $case" >&2; exit 2 ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
