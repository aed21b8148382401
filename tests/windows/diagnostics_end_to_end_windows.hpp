// The Windows test driver's checks of the diagnostics: what follows a report
// by the stack-trace setting, the one-time hint, and the last-resort ends of
// the program and of the test-only probe.
#pragma once

#include <string>

#include "tests/windows/windows_tally.hpp"

namespace sum64::windows_testing {

void check_diagnostics(Tally& tally, const std::wstring& program, const std::wstring& probe);

}  // namespace sum64::windows_testing
