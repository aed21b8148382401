// The checks that the end-to-end tests share: an outcome against the bytes
// and status wanted, and a table case's name as GoogleTest takes it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "tests/end_to_end/run_program.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {

// `errors` is a pattern, see matches_pattern.
inline void expect_outcome(const Outcome& outcome, std::string_view output, std::string_view errors, int status) {
    EXPECT_EQ(printable(outcome.output), printable(output));
    EXPECT_TRUE(matches_pattern(errors, outcome.errors))
        << "stderr: " << printable(outcome.errors) << "\nwanted: " << printable(errors);
    EXPECT_EQ(outcome.status, status) << how_it_ended(outcome);
}

// The case's name with every character but letters and digits made '_'.
template <typename Param>
std::string case_name(const ::testing::TestParamInfo<Param>& info) {
    std::string name;
    for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace sum64::end_to_end
