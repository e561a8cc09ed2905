// The program's private INI file.
#pragma once

// Found once: with the program's base name n (its file name without
// extension), from the program's folder upward, the first existing
// "<folder>/n.ini" or "<folder>/Pellix/n/n.ini" that the user or root
// owns and no one else may write (platform/settings_file.h); "" when there
// is none, never n alone, which would be read from the current folder.
// Each candidate is posted as "Check INI File: <path>", the answer as
// "Private INI file: <answer>".
const char* PrivateINIFile();

// The same search from a given program path (what PrivateINIFile does
// with the running program's path), without remembering the answer.
const char* PS_FindPrivateINIFile(const char* program_path, char* out, int capacity);
