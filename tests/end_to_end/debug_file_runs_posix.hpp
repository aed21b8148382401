// Runs of a copy of the program with debug files of the test's own where the
// trace looks for them: beside the program, in .debug/, and under
// /usr/lib/debug, which is a folder of the test's own mounted there in a mount
// namespace of the run's own; and what is wrong with a trace against the
// intact one.
#pragma once

#include <string>
#include <vector>

#include "tests/end_to_end/program_copies_posix.hpp"
#include "tests/end_to_end/run_program.hpp"

namespace sum64::end_to_end {

// Writes `bytes` at `path`, making its folder, in place of whatever was there.
void write_file(const std::string& path, const std::string& bytes);

class DebugFiles : public CopiesOfTheProgram {
protected:
    void SetUp() override;

    // A bad token's trace from `program`, run in `folder` (the work folder
    // by default) with the test's own folder as /usr/lib/debug, in the style
    // `setting` asks for, under `wrapper` (a command that runs the rest).
    Outcome run_failing(const std::string& program, const std::string& folder = "", const std::string& setting = "full",
                        const std::vector<std::string>& wrapper = {}) const;

    std::string root_;  // mounted as /usr/lib/debug
    std::string work_;  // the current folder of the runs
};

// What is wrong with a trace against the intact one: another status, another
// report, one cut, other frames or, with `names_checked`, a name or a
// position that the intact trace does not show at that address; empty when
// nothing is.
std::string trace_difference(const Outcome& intact, const Outcome& outcome, bool names_checked);

}  // namespace sum64::end_to_end
