// The execution loop and operator families.
#pragma once

#include <cstdint>

#include "ps/object.h"

// One nested execution: its parent and the object being executed (as it
// appears in the executed array, that is the name before lookup).
struct PSExecFrame {
    PSExecFrame* parent;
    PSObject object;
};

// One row of a family's operator name table; row i holds index i, the
// table ends with {0, nullptr}. A name beginning with '/' is registered,
// without the '/', in filterdict instead of systemdict.
struct PSOpName {
    uint32_t index;
    const char* name;
};

// A family's dispatcher: operator index, the frame, the operator object;
// returns 0, or the result of PS_error after putting the operand count
// back to its value at entry.
using PSDispatch = int32_t (*)(int index, PSExecFrame* frame, PSObject* object);

struct PSOpFamily {
    const PSOpName* names;  // none ends the family table
    int (*init)();          // 0 on success, or none
    PSDispatch dispatch;
    void (*save_hook)(int level);
    void (*restore_hook)(int level);
    const char* file;       // VM or PostScript file run after init, or none
};

// The family table given to PS_Init; row 0 is the core family.
extern PSOpFamily* PS_Families;
extern int PS_FamilyCount;

// The core operator names, row i holding the name of core operator i.
constexpr int PS_CORE_OPERATORS = 211;
extern const PSOpName PS_CoreOpNames[PS_CORE_OPERATORS + 1];

// Nested procedure calls deeper than this raise "execstackoverflow"
// instead of exhausting the machine stack.
constexpr int PS_MAX_EXEC_DEPTH = 1500;

// Executes n objects one after the other. A procedure among them is pushed
// (it was reached directly); names are looked up and what they name runs.
// Returns 0, an error id, or a control result (".stopping.",
// "invalidexit").
int32_t PS_exec(const PSObject* objects, int n, PSExecFrame* parent);

// Executes one object as if reached through a name: a procedure runs, a
// literal is pushed. What "exec", "if", "ifelse" and families use.
int32_t PS_execobject(const PSObject& object, PSExecFrame* parent);

// Same, for an operator that will not run the object again ("exec", "if",
// "ifelse"): a procedure running its last object no longer stands in the
// way of a restore, as one reached through a name does not.
int32_t PS_execonce(const PSObject& object, PSExecFrame* parent);

// Current depth of nested PS_exec calls.
int PS_ExecDepth();

// The object sequence that nesting depth d (0 .. PS_ExecDepth() - 1) is
// executing: the body of a procedure, or the caller's objects; none once
// the body's last object runs (nothing of it is read after that).
const PSObject* PS_ExecutingBody(int depth);

// Raises error for an operator that found count objects on entry: the
// count is put back, PS_error runs, and a "stackoverflow" result drops 5
// objects. Returns what PS_error returned (0 resumes after the operator).
int32_t PS_raise(int32_t error, PSExecFrame* frame, const PSObject* object, int count);

// Index of the stream being executed, 256 when none.
extern int PS_CurrentFile;
