#include "ps/exec.h"

#include "ps/content_compat.h"
#include "ps/content_operators.h"
#include "ps/core_ops.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/stream.h"

PSOpFamily* PS_Families = nullptr;
int PS_FamilyCount = 0;
int PS_CurrentFile = 256;

namespace {

int exec_depth = 0;
// What each nesting level executes and whether objects of it are still to
// run, so that restore can tell whether it is asked from inside a procedure
// it would free. A body whose last object is running is done with, as a
// PostScript interpreter pops a procedure before its last element runs,
// unless an operator holds it to run it again (a loop, a filter).
const PSObject* executing[PS_MAX_EXEC_DEPTH + 65];
bool more_to_run[PS_MAX_EXEC_DEPTH + 65];

struct DepthGuard {
    DepthGuard() { ++exec_depth; }
    ~DepthGuard() { --exec_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// An error procedure may still run when the limit is reached, so that the
// error can be reported; it gets a little room of its own.
int depth_limit() { return PS_ErrorProcedureRunning() ? PS_MAX_EXEC_DEPTH + 64 : PS_MAX_EXEC_DEPTH; }

int32_t run_operator(PSObject& work, PSExecFrame& frame, int count) {
    if (work.length != 0)  // a procedure body made by cvop
        return PS_exec(work.value.array, static_cast<int>(work.length), &frame);
    uint32_t code = work.value.word;
    // Document content runs only the operators granted to it.
    if (PS_SafeMode())
        if (int32_t refused = PS_ContentOperatorCheck(code)) return PS_raise(refused, &frame, &work, count);
    PS_popmiss = 0;
    if (code < 256) {
        PSCoreOp handler = code < PS_CORE_OPERATORS ? PS_CoreOps[code] : nullptr;
        if (handler) {
            PSOpCall call{&frame, &work, count};
            return handler(call);
        }
        return PS_raise(PSE_unregistered, &frame, &work, count);
    }
    uint32_t family = code >> 8;
    if (family < static_cast<uint32_t>(PS_FamilyCount) && PS_Families[family].dispatch)
        return PS_Families[family].dispatch(static_cast<int>(code & 0xFF), &frame, &work);
    return PS_raise(PSE_unregistered, &frame, &work, count);
}

int32_t run_body(const PSObject* objects, int n, PSExecFrame* parent, bool held);

// The kinds the loop meets seldom: executable strings and files, and
// the marker of a deleted entry. Kept out of step so that the common
// kinds run without their set-up.
[[gnu::noinline]] int32_t step_seldom(PSExecFrame& frame, PSObject& work, int count) {
    switch (work.type & PS_DISPATCH_MASK) {
    case PS_STRING | PS_EXEC: {
        int index;
        int32_t error = PS_stringfile(reinterpret_cast<const unsigned char*>(work.value.string),
                                      static_cast<int32_t>(work.length), &index);
        if (error) return PS_raise(error, &frame, &work, count);
        error = PS_runstream(index, &frame, 1);
        PS_closefile(index);
        return error;
    }
    case PS_FILE | PS_EXEC: {
        // An executable file runs token by token, as "run" runs the file
        // it opens, and is closed once it has run to its end (unless it
        // closed itself, and its slot may be another file's by now).
        PSStream* stream;
        if (int32_t error = PS_streamof(work, &stream)) return PS_raise(error, &frame, &work, count);
        int index = PS_fileindex(stream);
        int32_t error = PS_runstream(index, &frame, 1);
        if (!error && PS_streamof(work, &stream) == 0) PS_closefile(index);
        return error;
    }
    default:
        PS_Message("Strange object type", nullptr);
        return PS_raise(PSE_unregistered, &frame, &work, count);
    }
}

// Executes one object in the given frame. direct: the object was an element
// of the executed array, so a procedure is data and is pushed.
int32_t step(PSExecFrame& frame, PSObject work, bool direct) {
    if (PS_ocount >= PS_OSTACK_EXEC_LIMIT) return PS_raise(PSE_stackoverflow, &frame, &work, PS_ocount);
    const int count = PS_ocount;
    for (;;) {
        switch (work.type & PS_DISPATCH_MASK) {
        case PS_NAME | PS_EXEC: {
            const PSObject name = work;
            if (!PS_loadname(&work)) return PS_raise(PSE_undefined, &frame, &work, count);
            if (PS_ContentRunsInternaldict(name, work)) {
                if (int32_t error = PS_ContentInternaldict()) return PS_raise(error, &frame, &work, count);
                return 0;
            }
            direct = false;  // follow a chain of names
            continue;
        }
        case PS_OPERATOR | PS_EXEC:
            return run_operator(work, frame, count);
        case PS_ARRAY | PS_EXEC:
        case PS_PACKEDARRAY | PS_EXEC:
            if (!direct) return run_body(work.value.array, static_cast<int>(work.length), &frame, false);
            PS_ostack[PS_ocount++] = work;
            return 0;
        case PS_STRING | PS_EXEC:
        case PS_FILE | PS_EXEC:
        case PS_DELETE:
        case PS_DELETE | PS_EXEC:
            return step_seldom(frame, work, count);
        default:
            PS_ostack[PS_ocount++] = work;
            return 0;
        }
    }
}

// Document content past its time limit is interrupted on its next call,
// past any error procedure of its own.
int32_t time_check(PSExecFrame* parent, const PSObject* object) {
    if (!PS_SafeMode()) return 0;  // the clock runs only for content
    int32_t error = PS_ContentTimeCheck();
    if (!error) return 0;
    const PSObject none{};
    return PS_seterror(error, parent, object ? object : &none);
}

int32_t run_body(const PSObject* objects, int n, PSExecFrame* parent, bool held) {
    if (exec_depth >= depth_limit())
        return PS_raise(PSE_execstackoverflow, parent, parent ? &parent->object : objects, PS_ocount);
    if (int32_t error = time_check(parent, parent ? &parent->object : objects)) return error;
    const int depth = exec_depth;
    executing[depth] = objects;
    DepthGuard guard;
    PSExecFrame frame{parent, {}};
    for (int i = 0; i < n; ++i) {
        const PSObject& object = objects[i];
        const bool room = PS_ocount < PS_OSTACK_EXEC_LIMIT;
        // A literal (a number, a literal name, a procedure met as data) is
        // pushed here, without a step.
        if (!(object.type & PS_EXEC) && PS_typeof(object) != PS_DELETE && room) {
            PS_ostack[PS_ocount++] = object;
            continue;
        }
        frame.object = object;
        more_to_run[depth] = held || i + 1 < n;
        // So is the most common executable: a name of an operator. Anything
        // else, and every error, goes through step.
        PSObject named = object;
        const bool operator_name = room && (object.type & PS_DISPATCH_MASK) == (PS_NAME | PS_EXEC) &&
                                   PS_loadname(&named) && (named.type & PS_DISPATCH_MASK) == (PS_OPERATOR | PS_EXEC);
        const int32_t result = operator_name ? run_operator(named, frame, PS_ocount) : step(frame, object, true);
        if (result) return result;
    }
    return 0;
}

int32_t run_object(const PSObject& object, PSExecFrame* parent, bool held) {
    if (int32_t error = time_check(parent, &object)) return error;
    int kind = object.type & PS_DISPATCH_MASK;
    if (kind == (PS_ARRAY | PS_EXEC) || kind == (PS_PACKEDARRAY | PS_EXEC))
        return run_body(object.value.array, static_cast<int>(object.length), parent, held);
    PSExecFrame frame{parent, object};
    return step(frame, object, false);
}

}  // namespace

int PS_ExecDepth() { return exec_depth; }

const PSObject* PS_ExecutingBody(int depth) { return more_to_run[depth] ? executing[depth] : nullptr; }

int32_t PS_raise(int32_t error, PSExecFrame* frame, const PSObject* object, int count) {
    PS_ocount = count;
    int32_t result = PS_error(error, frame, object);
    if (result == PSE_stackoverflow) PS_ocount = PS_ocount > 5 ? PS_ocount - 5 : 0;
    return result;
}

int32_t PS_exec(const PSObject* objects, int n, PSExecFrame* parent) { return run_body(objects, n, parent, true); }

int32_t PS_execobject(const PSObject& object, PSExecFrame* parent) { return run_object(object, parent, true); }

int32_t PS_execonce(const PSObject& object, PSExecFrame* parent) { return run_object(object, parent, false); }
