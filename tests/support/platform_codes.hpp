// Error codes that play the same part on either platform, for the tests that
// script a system: the code of a broken pipe on Windows is not EPIPE, and the
// kind of a code follows the platform's table.
#pragma once

#if !defined(_WIN32)
#include <cerrno>
#endif

#include "streams/system.hpp"

namespace sum64::codes {

#if defined(_WIN32)
inline constexpr OsErrorCode broken_pipe = 232;      // ERROR_NO_DATA
inline constexpr OsErrorCode is_a_directory = 336;   // ERROR_DIRECTORY_NOT_SUPPORTED
inline constexpr OsErrorCode permission_denied = 5;  // ERROR_ACCESS_DENIED
inline constexpr OsErrorCode of_no_kind = 1117;      // ERROR_IO_DEVICE
#else
inline constexpr OsErrorCode broken_pipe = EPIPE;
inline constexpr OsErrorCode is_a_directory = EISDIR;
inline constexpr OsErrorCode permission_denied = EACCES;
inline constexpr OsErrorCode of_no_kind = EIO;
#endif

}  // namespace sum64::codes
