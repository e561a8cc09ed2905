// The allocation discipline of the editor: every block comes from the
// tracked allocator and a failure asks the user whether to retry.
#pragma once

#include <cstddef>

// A zero-filled block of size bytes, or none when the allocation failed and
// the user declined to retry. tag names the caller's purpose ("line body",
// "Undo Record") in the question.
void* buf_alloc(size_t size, const char* tag);
void buf_free(void* block);

// A tracked copy of a text through buf_alloc.
char* buf_strdup(const char* text);

// The message box of the shell: (text, caption, yes/no, cancel, icon kind:
// 1 error, 2 question, 3 warning, 4 information) -> 1 yes or OK, 0 no, -1
// cancel. Without one installed (no GUI), an OK box is only logged and the
// retry question is answered "yes" a few times, then "no".
using BufMessageBox = int (*)(const char* text, const char* caption, int yesno, int cancel,
                              int icon);
BufMessageBox buf_SetMessageBox(BufMessageBox box);
int buf_messagebox(const char* text, const char* caption, int yesno, int icon);

// Makes the allocation after the next n ones fail (n < 0 switches this
// off), so that tests can reach the paths taken when memory runs out.
void buf_FailAllocationsAfter(int n);
