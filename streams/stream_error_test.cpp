#include "streams/stream_error.hpp"

#include <gtest/gtest.h>

#include "tests/support/platform_codes.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

TEST(StreamErrorRendering, MessageError) {
    ScriptedSystem system;
    const auto error = StreamError::message(StreamErrorKind::InvalidData, "stream did not contain valid UTF-8");
    EXPECT_EQ(render_plain(system, error), "stream did not contain valid UTF-8");
    EXPECT_EQ(render_detailed(system, error),
              "StreamError { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }");
}

TEST(StreamErrorRendering, OperatingSystemError) {
    ScriptedSystem system;
    system.error_texts[codes::broken_pipe] = "The pipe is being closed.\r\n";
    const auto error = StreamError::os(codes::broken_pipe);
    EXPECT_EQ(render_plain(system, error),
              "The pipe is being closed. (os error " + std::to_string(codes::broken_pipe) + ")");
    EXPECT_EQ(render_detailed(system, error), "OsError { code: " + std::to_string(codes::broken_pipe) +
                                                  ", kind: BrokenPipe, message: \"The pipe is being closed.\" }");
}

TEST(StreamErrorRendering, DetailedRenderingStaysOnOneLine) {
    ScriptedSystem system;
    system.error_texts[-7] = "a \"quoted\"\\path\n\ttab\rend \xE3\x80\x80\xC2\x85 \n";
    EXPECT_EQ(render_detailed(system, StreamError::os(-7)),
              "OsError { code: -7, kind: Uncategorized, message: \"a \\\"quoted\\\"\\\\path\\n\\ttab\\rend\" }");
}

TEST(SystemErrorText, TrimsTrailingWhiteSpaceOnly) {
    ScriptedSystem system;
    system.error_texts[1] = "  Access denied.\xE2\x80\x8B \xE3\x80\x80\r\n";
    system.error_texts[2] = "";
    system.error_texts[3] = " \n";
    EXPECT_EQ(system_error_text(system, 1), "  Access denied.\xE2\x80\x8B");
    EXPECT_EQ(system_error_text(system, 2), "");
    EXPECT_EQ(system_error_text(system, 3), "");
}

TEST(StreamErrorKindNames, AreTheEnumeratorNames) {
    EXPECT_EQ(kind_name(StreamErrorKind::NotFound), "NotFound");
    EXPECT_EQ(kind_name(StreamErrorKind::OutOfMemory), "OutOfMemory");
    EXPECT_EQ(kind_name(StreamErrorKind::InvalidData), "InvalidData");
    EXPECT_EQ(kind_name(StreamErrorKind::WriteZero), "WriteZero");
    EXPECT_EQ(kind_name(StreamErrorKind::Uncategorized), "Uncategorized");
}

}  // namespace
}  // namespace sum64
