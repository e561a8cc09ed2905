// Running PostScript text: streams, files and strings, alternating the
// scanner and the execution loop. Every runner returns 0 or the error id
// that ended the run; the end of the text and "exitserver" count as
// success. The runners never leave a stream open.
#pragma once

#include <cstdint>

#include "ps/exec.h"

// Scans and executes the stream until the end or an error. The stream is
// the current file for the duration.
int32_t PS_runstream(int index, PSExecFrame* parent, int reset);

// Runs a file; on failure runs handleerror.
int32_t PS_runfile(const char* path);

// Runs a NUL-terminated text that must stay unchanged during the call; on
// failure runs handleerror.
int32_t PS_runstring(const char* text);

// The same with customdict in position 1 of the dictionary stack.
int32_t PS_runstring_customdict(const char* text);

// With keep_open, a '{' left open at the end of the text is not an error:
// the next call continues collecting the same procedure.
int32_t PS_runstring_open(const char* text, int keep_open);

// For handlers called while the scanner collects a procedure from another
// stream: the open procedures are set aside for the run, and the operand
// stack is brought back to its count afterwards (with a message when the
// text left too few or too many objects).
int32_t PS_runstring_nested(const char* text);
