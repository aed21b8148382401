// The Windows error codes, each with its kind.
#include <gtest/gtest.h>

#include "streams/stream_error.hpp"

namespace sum64 {
namespace {

TEST(OsErrorKind, WindowsCodesHaveTheirKinds) {
    const struct {
        OsErrorCode code;
        StreamErrorKind kind;
    } cases[] = {
        {109, StreamErrorKind::BrokenPipe},   {232, StreamErrorKind::BrokenPipe},
        {112, StreamErrorKind::StorageFull},  {39, StreamErrorKind::StorageFull},
        {223, StreamErrorKind::FileTooLarge}, {5, StreamErrorKind::PermissionDenied},
        {2, StreamErrorKind::NotFound},       {87, StreamErrorKind::InvalidInput},
        {8, StreamErrorKind::OutOfMemory},    {995, StreamErrorKind::TimedOut},
        {6, StreamErrorKind::Uncategorized},  {1117, StreamErrorKind::Uncategorized},
    };
    for (const auto& c : cases) EXPECT_EQ(os_error_kind(c.code), c.kind) << "code " << c.code;
    EXPECT_EQ(invalid_handle_error, 6);
}

}  // namespace
}  // namespace sum64
