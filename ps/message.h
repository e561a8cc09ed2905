// The kernel's message output, used by every part of the core.
#pragma once

// Posts text followed by suffix (suffix may be null), cut to 255 bytes,
// to the shared message ring (LKDMessage) under the program's name, with a
// kind taken from the text (see PS_MessageKind); without a shared store
// the line goes to the standard error stream and 0 is returned. With a
// hook installed the hook receives (text, suffix) instead and its result
// is returned. Safe from any thread only when the installed hook is.
int PS_Message(const char* text, const char* suffix);

using PSMessageHook = int (*)(const char* text, const char* suffix);

// Installs a hook, or with nullptr goes back to the default output.
// Returns the hook that was installed before.
PSMessageHook PS_SetMessageHook(PSMessageHook hook);

// Kind of a message: 2 when it begins with "Run", else 4 when it contains
// "WARNING", else 5 when it contains "ERROR", else 1.
int PS_MessageKind(const char* text);

// The prefix messages are posted under: the program file's base name, cut
// to 29 characters, then cut at its first '.', followed by ": ".
const char* PS_MessagePrefix();

// Builds the prefix from a program path; exposed for the rule above.
void PS_FormatMessagePrefix(const char* program_path, char* out, int capacity);
