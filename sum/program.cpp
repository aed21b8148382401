// Layer sum/.
#include "sum/main.hpp"

int main() { return sum64::process_entry(); }
