// Script events: the one way GUI events reach the prolog.
//
// code = 10 * mode + argument count:
//   mode 0: stacks reset (operand stack empty; systemdict, customdict,
//           userdict), up to 4 integers pushed first to last;
//   mode 1: stacks kept, customdict second on the dictionary stack, up to
//           4 integers;
//   mode 2: stacks reset, up to 2 strings (a1, a2 are const char*); one
//           that arrives while another event runs (a command line handed
//           over during a dialog) is copied and queued, and runs after it;
//   mode 3: no script call, only the preview selection is balanced.
#pragma once

#include <cstdint>

struct Viewport;

// Runs the event name in the interpreter with the view current (none: the
// main source view), then the update step. Returns 0 when ignored (prolog
// running, preview busy) or run without error, the error id of the run,
// or 1 when the event had to wait for the running one (deferred, a later
// one replacing it; string events queued, none lost).
int ScrEvent(Viewport* view, const char* name, int code, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
             intptr_t a4 = 0);

// A script event the program asks for itself (a tool's completion notice
// from the console, which has the document typeset again): as ScrEvent,
// but never lost. While events are held, or while another event runs, it
// waits in turn with the command lines handed over and runs after them
// (Shell_ServeHeldEvents), with the main source view. 1 when it waits.
int ScrRequest(Viewport* view, const char* name, int code, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
               intptr_t a4 = 0);

// Whether a script event would run now: not while the prolog runs, an
// event runs or the program waits inside one (for the engine, a started
// program, a drawing). Windows keep what is typed meanwhile and send it
// when this holds again.
bool Shell_AcceptsEvents();

// Runs the command lines and requests that arrived while events were held
// (the prolog or the engine running, a job), in their order; the program's
// timer calls it, and it does nothing while events are still held.
void Shell_ServeHeldEvents();

// Hands a command line to the script as the event "CommandLine".
int ReceiveCommandLine(const char* text);
