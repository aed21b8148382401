#!/usr/bin/env bash
# With the debug package in place, the stripped program of the Debian package
# writes the same stack trace as the build's own program: the same frames,
# names and source positions. The debug package's files are put where the
# system keeps them, over /usr/lib/debug, in a mount namespace of the test's
# own, so that the machine's own folder is left as it is; the system's debug
# files stay visible beside them, for the frames of the shared C library.
#
#   tests/packages/debug_package_trace_test.sh BUILD_DIR
# Exits with 77 (skipped) where no mount namespace or overlay can be made.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_tools file dpkg-deb unshare
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Lays the debug files of FOLDER over /usr/lib/debug, then runs the rest.
over_system_debug_files() {
    unshare --mount sh -c 'mount -t overlay overlay -o lowerdir="$0":/usr/lib/debug /usr/lib/debug && exec "$@"' "$@"
}
mkdir "$scratch/empty"
if ! [ -d /usr/lib/debug ] || ! over_system_debug_files "$scratch/empty" true 2>/dev/null; then
    echo "no mount namespace or overlay, or no /usr/lib/debug to mount over: skipped" >&2
    exit 77
fi

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
for package in "$scratch"/package/*.deb "$scratch"/package/*.ddeb; do
    dpkg -x "$package" "$scratch/root"
done

# What PROGRAM writes, standard output and error together, for a failure
# with the full trace; addresses may differ where the program is loaded.
full_trace() {
    printf '5\n' | SUM64_STACK_TRACE=full "$@" 2>&1 | sed 's/0x[0-9a-f]*/ADDRESS/g' || true
}
expected=$(full_trace "$build/sum64")
actual=$(full_trace over_system_debug_files "$scratch/root/usr/lib/debug" "$scratch/root/usr/bin/sum64")

grep -q 'run_sum_command' <<<"$expected" || { echo "the build's own trace names no frame:"$'\n'"$expected" >&2; exit 1; }
if [ "$actual" != "$expected" ]; then
    echo "with the debug package, the packaged program's trace differs from the build's:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "debug package: the packaged program's trace names every frame as the build's does"
