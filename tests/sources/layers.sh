# Sourced by the checks of the sources: the product's layers, lowest first,
# from layers.txt, in the array layers. usage: read_layers SOURCE_DIR
read_layers() {
  mapfile -t layers < <(grep -v -e '^#' -e '^$' "$1/layers.txt")
}
