#include "tests/support/scripted_run.hpp"

#include "sum/main.hpp"
#include "tests/support/handler_stack.hpp"
#include "tests/support/process_overrides.hpp"

namespace sum64 {

ObservedRun run_program_on(ScriptedSystem& system) {
    ObservedRun run;
    const HandlerStack before = current_handler_stack();
    {
        SystemOverride scoped(system);
        try {
            run.status = process_entry();
        } catch (const ScriptedAbort&) {
        }
    }
    restore_handler_stack(before);
    run.output = system.output.written;
    run.errors = system.error.written;
    return run;
}

}  // namespace sum64
