// Posting the shell's own diagnostics: text and suffix joined into one
// message of the given kind under the prefix "Scrivla: ".
#pragma once

void Shell_Post(const char* text, const char* suffix, int kind);
