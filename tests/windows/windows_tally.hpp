// The tally of the Windows test driver's checks: one line per failed check,
// and a closing count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tests/support/end_to_end_cases.hpp"
#include "tests/windows/run_program_windows.hpp"

namespace sum64::windows_testing {

struct Expected {
    std::string output;
    std::string errors;  // a pattern: '#' stands for one or more decimal digits
    std::uint32_t status;
};

inline std::string shortened(std::string_view bytes) {
    const std::string shown = end_to_end::printable(bytes);
    return shown.size() <= 400 ? shown : shown.substr(0, 400) + "...";
}

class Tally {
public:
    void check(const std::string& name, const Outcome& outcome, const Expected& expected) {
        std::string faults;
        if (outcome.timed_out) faults += "; did not end in time";
        if (outcome.output != expected.output) {
            faults += "; stdout \"" + shortened(outcome.output) + "\", wanted \"" + shortened(expected.output) + "\"";
        }
        if (!end_to_end::matches_pattern(expected.errors, outcome.errors)) {
            faults += "; stderr \"" + shortened(outcome.errors) + "\", wanted \"" + shortened(expected.errors) + "\"";
        }
        if (outcome.status != expected.status) {
            faults += "; status " + std::to_string(outcome.status) + ", wanted " + std::to_string(expected.status);
        }
        if (faults.empty()) {
            ++passed_;
        } else {
            fail(name, faults.substr(2));
        }
    }

    void expect(bool passed, const std::string& name, const std::string& why) {
        if (passed) {
            ++passed_;
        } else {
            fail(name, why);
        }
    }

    void fail(const std::string& name, const std::string& why) {
        ++failed_;
        std::printf("FAILED %s: %s\n", name.c_str(), why.c_str());
    }

    int finish() const {
        std::printf("%d passed, %d failed\n", passed_, failed_);
        return failed_ == 0 ? 0 : 1;
    }

private:
    int passed_ = 0;
    int failed_ = 0;
};

// One run of the program, checked; a run the system refuses to set up fails.
inline void run_case(Tally& tally, const std::string& name, const Launch& launch, const Expected& expected) {
    try {
        tally.check(name, run_program(launch), expected);
    } catch (const std::exception& error) {
        tally.fail(name, error.what());
    }
}

}  // namespace sum64::windows_testing
