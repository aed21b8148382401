#include "tests/support/scripted_run.hpp"

#include "sum/main.hpp"
#include "tests/support/process_overrides.hpp"

namespace sum64 {

ObservedRun run_program_on(ScriptedSystem& system) {
    ObservedRun run;
    {
        SystemOverride scoped(system);
        try {
            run.status = process_entry();
        } catch (const ScriptedAbort&) {
        }
    }
    run.output = system.output.written;
    run.errors = system.error.written;
    return run;
}

}  // namespace sum64
