#!/usr/bin/env bash
# With debhelper's debug package in place, the stripped program of the
# Debian package that debian/ made in FOLDER (build_debian_packages.sh)
# writes the same stack trace as the program of that build before it was
# stripped: the same frames, names and source positions. The debug
# package's folder alone is mounted on /usr/lib/debug, in a mount namespace
# of the test's own, so that neither the machine's debug files (an installed
# sum64-dbgsym among them) are seen nor the machine's folder is changed.
#
#   tests/packages/debug_package_trace_test.sh FOLDER
# Exits with 77 (skipped) where no mount namespace can be made.
set -euo pipefail
# Tools' output is read as the C locale writes it, whatever the tester's.
export LC_ALL=C
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_tools dpkg-deb unshare
folder=$(realpath "$1")
# Where build_debian_packages.sh was skipped, so is this.
[ ! -f "$folder/skipped" ] || { cat "$folder/skipped" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Mounts FOLDER on /usr/lib/debug, then runs the rest.
with_debug_files() {
    unshare --mount sh -c 'mount --bind "$0" /usr/lib/debug && exec "$@"' "$@"
}
mkdir "$scratch/empty"
if ! [ -d /usr/lib/debug ] || ! with_debug_files "$scratch/empty" true 2>/dev/null; then
    echo "skipped: no mount namespace, or no /usr/lib/debug to mount on" >&2
    exit 77
fi

built=("$folder"/sum64/obj-*/sum64)
[ -f "${built[0]}" ] || { echo "$folder holds no build of the program" >&2; exit 1; }
for package in "$folder"/sum64_*.deb "$folder"/sum64-dbgsym_*.deb; do
    dpkg -x "$package" "$scratch/root"
done

# What PROGRAM writes, standard output and error together, for a failure
# with the full trace, with DEBUG_FOLDER on /usr/lib/debug; addresses may
# differ where the program is loaded.
full_trace() {
    with_debug_files "$2" sh -c 'printf "5\n" | SUM64_STACK_TRACE=full "$0" 2>&1' "$1" | sed 's/0x[0-9a-f]*/ADDRESS/g' || true
}
expected=$(full_trace "${built[0]}" "$scratch/empty")
actual=$(full_trace "$scratch/root/usr/bin/sum64" "$scratch/root/usr/lib/debug")
without=$(full_trace "$scratch/root/usr/bin/sum64" "$scratch/empty")

grep -q 'run_sum_command' <<<"$expected" || { echo "the build's own trace names no frame:"$'\n'"$expected" >&2; exit 1; }
grep -q 'run_sum_command' <<<"$without" &&
    { echo "without the debug package, the stripped program still names its frames:"$'\n'"$without" >&2; exit 1; }
if [ "$actual" != "$expected" ]; then
    echo "with the debug package, the packaged program's trace differs from the build's:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "debug package: the packaged program's trace names every frame as the build's does"
