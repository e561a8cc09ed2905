// Child processes with a pipe to or from them, as FILE streams. Command
// lines are split into arguments by the Windows quoting rules and started
// without a shell (a user who wants one writes sh -c "...").
#pragma once

#include <cstdio>

// mode "r" reads the child's output, "w" writes to its input; a 'b' is
// accepted and changes nothing. Returns the stream, or null with the reason
// in PS_PopenError().
FILE* PS_popen(const char* command, const char* mode);

// Closes the stream, waits for the child and returns its exit code (128 +
// the signal number when a signal ended it), or -1 for a stream that
// PS_popen did not open.
int PS_pclose(FILE* stream);

// Bit 1: a reading stream receives the child's error output too. The
// other bits of the original (consoles, windows) mean nothing here. Sets
// the flags when flags >= 0 and returns the previous ones.
int PS_PopenFlags(int flags);

// "OK" after a successful call, else the message of the last failure.
const char* PS_PopenError();
