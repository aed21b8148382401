// The POSIX side of the end-to-end tests' system errors: errno and strerror.
#include <cerrno>
#include <cstring>

#include "tests/end_to_end/system_errors.hpp"

namespace sum64::end_to_end {

const int broken_pipe = EPIPE;
const SystemError read_refused{EBADF, "Uncategorized"};

std::string system_message(int code) { return std::strerror(code); }

}  // namespace sum64::end_to_end
