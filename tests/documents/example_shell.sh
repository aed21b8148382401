# The shell in which the documents' commands run, as a reader's would but
# repeatable: bash in an empty folder, the built program on PATH as `sum64`,
# no standard input, a fixed locale and no stack-trace setting. Sourced by
# the tests that check the documents against the program.

# Prepares the shell for PROGRAM in a scratch folder, $example_root, which is
# removed when the calling script exits.
example_shell_setup() {
    example_root=$(mktemp -d)
    trap 'rm -rf "$example_root"' EXIT
    mkdir "$example_root/bin"
    ln -s "$(realpath "$1")" "$example_root/bin/sum64"
}

# Prints what COMMAND writes to standard output and standard error, then a
# final "." so that trailing line feeds survive a command substitution;
# returns the command's status.
run_example() {
    local status=0
    mkdir "$example_root/work"
    (cd "$example_root/work" &&
        env -i PATH="$example_root/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 HOME="$example_root/work" \
            bash --noprofile --norc -c "$1" </dev/null 2>&1) || status=$?
    rm -rf "$example_root/work"
    echo .
    return $status
}
