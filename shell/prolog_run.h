// Running a program's start-up prolog: found in the "VM" search, run from
// fresh stacks with script events held off, its failure reported.
#pragma once

// What differs from program to program.
struct PrologRun {
    const char* name;     // the prolog in the "VM" search
    const char* missing;  // how "ERROR: Can't locate prolog: " names it
    // How the program reports (the interpreter's message source, or its
    // own post to the message ring).
    int (*report)(const char* text, const char* suffix);
    // Empties the operand stack and sets the dictionary stack the prolog
    // starts on.
    void (*reset_stacks)();
};

// Raises the prolog counter (script events wait), finds and runs the
// prolog, and lowers the counter again. 1 when the prolog ran without
// error, else 0 with the reason reported (an error inside the prolog
// reported by its handleerror first).
int Shell_RunProlog(const PrologRun& prolog);
