/*
 * Feeds text from files and strings to the interpreter: PS_runstream scans one object, executes it
 * and repeats until either step returns a non-zero result. The other runners open a stream, pass
 * it through that loop, close it and hand a remaining error to PS_handleerror. Nested runs work
 * because the current file is restored on the way out.
 */
#include "ps/runner.h"

#include <cstring>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/vm.h"

namespace {

int32_t run_text(const char* text, int reset) {
    int index;
    int32_t error = PS_stringfile(reinterpret_cast<const unsigned char*>(text),
                                  static_cast<int32_t>(std::strlen(text)), &index);
    if (error) return PS_handleerror(error);
    PSObject source = PS_make(PS_STRING, static_cast<uint32_t>(std::strlen(text)));
    source.value.string = const_cast<char*>(text);
    PSExecFrame root{nullptr, source};
    error = PS_runstream(index, &root, reset);
    PS_closefile(index);
    if (error) PS_handleerror(error);
    return error;
}

}  // namespace

int32_t PS_runstream(int index, PSExecFrame* parent, int reset) {
    PSExecFrame frame{parent, PS_fileobject(index)};
    PSStream* stream = PS_fileptr(index);
    int previous_file = PS_CurrentFile;
    PS_CurrentFile = index;
    int32_t result;
    for (;;) {
        PSObject object;
        result = PS_token(stream, &object, reset);
        if (result) {
            // The scanner only returns its errors; recorded, they reach
            // the report with the stream that held the bad text.
            if (result != PSE_endoffile) PS_seterror(result, &frame, &frame.object);
            break;
        }
        result = PS_exec(&object, 1, &frame);
        if (result) {
            // An "exit" that found no loop is reported like an error.
            if (result == PSE_invalidexit) PS_seterror(PSE_invalidexit, &frame, &object);
            break;
        }
    }
    PS_CurrentFile = previous_file;
    // A quit ending the run unwinds through files run from inside it.
    if (result == PSE_exitserver && PS_QuitPending()) {
        // Inside another execution the quit stays pending and its id goes up to the caller; only
        // at depth 0 is it cleared and counted as success.
        if (PS_ExecDepth() > 0) return result;
        PS_SetQuitPending(false);
    }
    if (result == PSE_endoffile || result == PSE_exitserver) return 0;
    // Makes room for the error handling that follows: a run stopped at 16378 objects is left with
    // 16373, under the execution limit. Five or fewer become none.
    if (result == PSE_stackoverflow) PS_ocount = PS_ocount > 5 ? PS_ocount - 5 : 0;
    return result;
}

int32_t PS_runfile(const char* path) {
    int index;
    int32_t error = PS_file(path, "rb", &index);
    if (error) {
        // The report names the file, as the command that failed.
        uint32_t n = static_cast<uint32_t>(std::strlen(path));
        // The path is copied into the VM so that the recorded object does not point at the
        // caller's memory. Without room for the copy the error is still handled, only without the
        // name.
        PSObject name = PS_make(PS_STRING, n);
        name.value.string = static_cast<char*>(PS_alloc(n + 1, 1));
        if (name.value.string) {
            std::memcpy(name.value.string, path, n + 1);
            PS_stamp(name);
            PS_seterror(error, nullptr, &name);
        }
        return PS_handleerror(error);
    }
    error = PS_runstream(index, nullptr, 1);
    PS_closefile(index);
    if (error) PS_handleerror(error);
    return error;
}

int32_t PS_runstring(const char* text) { return run_text(text, 1); }

int32_t PS_runstring_customdict(const char* text) {
    PSDict* previous = PS_dictstack[1];
    PS_dictstack[1] = PS_customdict;
    // The slot is written directly, so the change has to be announced, here and again after the
    // restore. Errors come back as return values, so the restore is reached after a failed run
    // too.
    PS_DictStackChanged();
    int32_t error = PS_runstring(text);
    PS_dictstack[1] = previous;
    PS_DictStackChanged();
    return error;
}

int32_t PS_runstring_open(const char* text, int keep_open) { return run_text(text, keep_open ? 0 : 1); }

int32_t PS_runstring_nested(const char* text) {
    int count = PS_ocount;
    PSScanSuspension suspended = PS_SuspendScanner();
    int32_t error = PS_runstring(text);
    // Only a run that interrupts an open procedure has its count evened out; otherwise the text
    // may leave results. Starting from 10 objects, 8 left gain two zeros and 12 left lose the top
    // two.
    bool collecting = suspended.depth > 0;
    PS_ResumeScanner(suspended);
    if (collecting && PS_ocount < count) {
        PS_Message("ERROR: Stack underflow in exec of: ", text);
        while (PS_ocount < count) PS_ostack[PS_ocount++] = PS_make_int(0);
    } else if (collecting && PS_ocount > count) {
        PS_Message("WARNING: Stack overflow in exec of: ", text);
        PS_ocount = count;
    }
    return error;
}
