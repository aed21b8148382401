#!/usr/bin/env bash
# The README's `cmake --install` into a prefix and its uninstall: the install
# puts the program, its manual page and its documents in the usual places,
# and the uninstall removes every file and every folder that the install
# made, and nothing that was there before.
#
#   tests/packages/install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$(realpath "$1")
# The README's uninstall, its lines that read the manifest.
uninstall=$(sed -n 's/^  \(\(xargs\|sed\) .*build\/posix\/install_manifest\.txt.*\)$/\1/p' "$2/README.md")
[ "$(wc -l <<<"$uninstall")" -eq 2 ] || { echo "the README gives no uninstall of two lines:"$'\n'"$uninstall" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failed=0
fail() {
    echo "$*" >&2
    failed=1
}

# Another program's folder, inside one the install shares.
mkdir -p "$prefix/share/doc/other"
echo "kept" >"$prefix/share/doc/other/README"
before=$(cd "$prefix" && find . | sort)

cmake --install "$build" --prefix "$prefix" --strip >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; exit 1; }
for file in bin/sum64 share/man/man1/sum64.1.gz share/doc/sum64/copyright; do
    [ -f "$prefix/$file" ] || fail "the install put no $file"
done
manifest=$build/install_manifest.txt
outside=$(grep -v "^$prefix/" "$manifest" || true)
[ -z "$outside" ] || { echo "the install listed files outside its prefix:"$'\n'"$outside" >&2; exit 1; }

# The README's uninstall, of this build's manifest.
(cd "$scratch" && bash -euo pipefail -c "${uninstall//build\/posix\/install_manifest.txt/\"\$0\"}" "$manifest") ||
    fail "the uninstall failed"
after=$(cd "$prefix" && find . | sort)
[ "$after" = "$before" ] || fail "the uninstall left"$'\n'"$after"$'\n'"not"$'\n'"$before"

[ $failed -eq 0 ] && echo "installed $(grep -c "" "$manifest") files and removed them with their folders"
exit $failed
