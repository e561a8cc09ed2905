// Posting the shell's own diagnostics: text and suffix joined into one
// message of the given kind under the program's prefix, its name and ": "
// ("Scrivla: " unless the program names itself).
#pragma once

void Shell_Post(const char* text, const char* suffix, int kind);

// The program's name for its messages; the prefix becomes name + ": ".
void Shell_SetProgramName(const char* name);
const char* Shell_MessagePrefix();
