// Layer sum/: the top; it may include every layer.
#include "sum/main.hpp"

int main() { return sum64::process_entry(); }
