# Sourced by the test scripts. require_tools TOOL... ends the test as skipped
# (exit 77, which each test's SKIP_RETURN_CODE names) when a tool it needs is
# not installed, saying which, rather than failing it; scripts/check installs
# them all, so its runs skip none. require_git_tree FOLDER does the same when
# FOLDER is not the top of a git work tree, as in a tarball.
require_tools() {
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "skipped: ${missing[*]} not installed" >&2
        exit 77
    fi
}

require_git_tree() {
    require_tools git
    local top
    top=$(git -C "$1" rev-parse --show-toplevel 2>/dev/null) && [ "$(realpath "$top")" = "$(realpath "$1")" ] || {
        echo "skipped: $1 is not a git work tree" >&2
        exit 77
    }
}
