// Small services of the kernel around folders.
#pragma once

#include <cstddef>

// Writes the current folder into buffer (NUL-terminated, cut to size - 1)
// and returns its length; 0 when it cannot be had.
size_t PS_getcwd(char* buffer, size_t size);

// Creates a folder and every missing parent ('\' is taken as '/'): 0 when
// the folder exists afterwards, non-zero otherwise. A path that exists, or
// that can be made directly, succeeds; otherwise its parent is made first.
int PS_mkdirs(const char* path);
