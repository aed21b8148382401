// The errno values that play the Windows codes' parts, each with its kind.
#include <gtest/gtest.h>

#include <cerrno>

#include "streams/stream_error.hpp"

namespace sum64 {
namespace {

TEST(OsErrorKind, PortCodesPlayTheirParts) {
    EXPECT_EQ(os_error_kind(EPIPE), StreamErrorKind::BrokenPipe);
    EXPECT_EQ(os_error_kind(ENOSPC), StreamErrorKind::StorageFull);
    EXPECT_EQ(os_error_kind(EFBIG), StreamErrorKind::FileTooLarge);
    EXPECT_EQ(os_error_kind(EISDIR), StreamErrorKind::IsADirectory);
    EXPECT_EQ(os_error_kind(ENOENT), StreamErrorKind::NotFound);
    EXPECT_EQ(os_error_kind(EACCES), StreamErrorKind::PermissionDenied);
    EXPECT_EQ(os_error_kind(EPERM), StreamErrorKind::PermissionDenied);
    EXPECT_EQ(os_error_kind(EINVAL), StreamErrorKind::InvalidInput);
    EXPECT_EQ(os_error_kind(ENOMEM), StreamErrorKind::OutOfMemory);
    EXPECT_EQ(os_error_kind(EIO), StreamErrorKind::Uncategorized);
    // An open descriptor used the wrong way is a real error of no kind; only
    // one that is not open is the missing handle.
    EXPECT_EQ(os_error_kind(EBADF), StreamErrorKind::Uncategorized);
    EXPECT_NE(invalid_handle_error, EBADF);
}

}  // namespace
}  // namespace sum64
