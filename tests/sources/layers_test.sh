#!/usr/bin/env bash
# The folders are layers: a product file includes only its own folder and the
# folders below it, and never test code, and its first line names its layer.
# Lists every file that breaks this.
# usage: layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
layers=(base text streams diagnostics sum)

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

# The first line of every product file says where it stands.
first_lines=(
  "// Layer base/: the lowest; it includes nothing of the other layers."
  "// Layer text/: includes base/ and text/ only."
  "// Layer streams/: includes base/, text/ and streams/ only."
  "// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only."
  "// Layer sum/: the top; it may include every layer."
)

broken=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  while IFS= read -r file; do
    if [ "$(head -n 1 "$file")" != "${first_lines[$own]}" ]; then
      echo "$file does not begin with: ${first_lines[$own]}"
      broken=1
    fi
    while IFS= read -r included; do
      folder=${included%%/*}
      used=$(rank "$folder")
      if [ "$used" -lt 0 ] || [ "$used" -gt "$own" ]; then
        echo "$file includes $included"
        broken=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done < <(find "$layer" \( -name '*.cpp' -o -name '*.hpp' \) ! -name '*_test.cpp' | sort)
done
[ "$broken" -eq 0 ] && echo "every product file names its layer, and every include runs downward"
exit "$broken"
