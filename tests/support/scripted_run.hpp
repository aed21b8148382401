// The whole program run on a scripted system, as a test observes it.
#pragma once

#include <optional>
#include <string>

#include "tests/support/scripted_system.hpp"

namespace sum64 {

struct ObservedRun {
    std::optional<int> status;  // none when the run ended at once
    std::string output;
    std::string errors;
};

// The process entry on this system; a scripted end at once is caught here,
// where the real process would be gone.
ObservedRun run_program_on(ScriptedSystem& system);

}  // namespace sum64
