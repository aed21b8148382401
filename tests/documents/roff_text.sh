# The plain text of a line of the manual page's source, and back: the few
# escapes its examples and quoted messages use. Sourced by the tests that
# check the manual against the program. Needs a UTF-8 locale.

# Prints the text that LINE renders as; fails on an escape it does not know,
# so that nothing in a checked line goes unread.
roff_to_text() {
    local line=$1 text='' hex
    # The escaped backslash first, held as \001 until every other escape is gone.
    line=${line//\\e/$'\001'}
    line=${line//\\-/-}
    line=${line//\\(aq/\'}
    line=${line//\\(dq/\"}
    line=${line//\\&/}
    line=${line//\\f[BIRP]/}
    while [[ $line =~ ^([^\\]*)\\\[u([0-9A-F]{4,6})\](.*)$ ]]; do
        printf -v hex "\\U${BASH_REMATCH[2]}"
        text+=${BASH_REMATCH[1]}$hex
        line=${BASH_REMATCH[3]}
    done
    text+=$line
    if [[ $text == *\\* ]]; then
        echo "unknown escape in manual line: $1" >&2
        return 1
    fi
    printf '%s\n' "${text//$'\001'/\\}"
}

# Prints the source line that renders as TEXT.
text_to_roff() {
    local text=$1 line='' char code i
    text=${text//\\/$'\001'}
    text=${text//-/\\-}
    text=${text//\'/\\(aq}
    [[ $text == .* ]] && text="\\&$text"
    for ((i = 0; i < ${#text}; i++)); do
        char=${text:i:1}
        printf -v code '%d' "'$char"
        if ((code > 127)); then
            printf -v char '\\[u%04X]' "$code"
        fi
        line+=$char
    done
    printf '%s\n' "${line//$'\001'/\\e}"
}

# The page as a terminal shows it, without emphasis, hyphenation or line breaks
# inside a paragraph's lines that a check could trip over.
render_manual() {
    groff -man -Tutf8 -P-cbou -rLL=400n -rHY=0 "$1"
}
