/*
 * Finds a start-up prolog, runs it from fresh stacks and turns the outcome into 1 or 0, while a
 * shared counter marks that a prolog is running.
 */
#include "shell/prolog_run.h"

#include <string>

#include "lokadis/lokadis.h"
#include "ps/runner.h"
#include "shell/event_state.h"

namespace {

int run(const PrologRun& prolog) {
    const char* found = LKDearch("VM", prolog.name);
    if (!found) {
        prolog.report("ERROR: Can't locate prolog: ", prolog.missing);
        return 0;
    }
    const std::string path = found;  // the next search overwrites the answer
    prolog.report("Execute StartUp file: ", path.c_str());
    prolog.reset_stacks();
    if (PS_runfile(path.c_str()) != 0) {  // handleerror has reported the error
        prolog.report("ERROR: Problems with execution of prolog: ", path.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int Shell_RunProlog(const PrologRun& prolog) {
    // Raised around run, so that its early returns lower it too; being a count, it stays raised
    // through nested prologs.
    ++Shell_Events.prolog_counter;
    const int ran = run(prolog);
    --Shell_Events.prolog_counter;
    return ran;
}
