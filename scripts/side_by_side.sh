# Sourced by scripts/check and scripts/fuzz: runs commands side by side, at
# most a given number at a time, and tells at the end whether any failed.
#   side_by_side_limit N     from now on at most N at once
#   side_by_side COMMAND...  runs COMMAND in the background once fewer than N run
#   side_by_side_wait        waits for every one; fails if any failed, and
#                            leaves how many in side_by_side_failed

side_by_side_limit=1
side_by_side_running=0
side_by_side_failed=0

side_by_side_limit() {
  side_by_side_limit=$1
}

side_by_side() {
  while [ "$side_by_side_running" -ge "$side_by_side_limit" ]; do
    side_by_side_reap
  done
  "$@" &
  side_by_side_running=$((side_by_side_running + 1))
}

side_by_side_reap() {
  wait -n || side_by_side_failed=$((side_by_side_failed + 1))
  side_by_side_running=$((side_by_side_running - 1))
}

side_by_side_wait() {
  while [ "$side_by_side_running" -gt 0 ]; do
    side_by_side_reap
  done
  [ "$side_by_side_failed" -eq 0 ]
}
