// Layer sum/.
// The program's own logic: the process entry, the run and the sum.
#pragma once

#include <cstdint>

namespace sum64 {

// The body of the program's entry; the exit status.
int process_entry();

// Reads the first line, converts every token, prints the sum of the first two.
void run_sum_command();

// The sum, or the failure "attempt to add with overflow".
std::int64_t add_numbers(std::int64_t first, std::int64_t second);

}  // namespace sum64
