#include "tests/reference/scripted_run.hpp"

#include "streams/standard_streams.hpp"
#include "sum/main.hpp"
#include "tests/reference/handler_stack.hpp"

namespace sum64::reference {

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

}  // namespace sum64::reference
