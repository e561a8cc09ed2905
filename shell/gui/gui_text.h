// Texts between interpreter strings and the toolkit: a plain string holds
// UTF-8 bytes, a unicode string UTF-16 units.
#pragma once

#include <cstddef>

#include <wx/string.h>

#include "ps/object.h"

// The text of a string or unicode string object, at most limit characters.
wxString Gui_TextOf(const PSObject& text, size_t limit = 0x7FFFFFFF);

// How many of the first `length` bytes of a UTF-8 text fit into `room`
// bytes without cutting a character in two: half a character would read
// back as other letters.
size_t Gui_Utf8Fit(const char* utf8, size_t length, size_t room);

// Copies text into the buffer object, cut to the buffer's length at a whole
// character; returns the number of elements written.
uint32_t Gui_CopyInto(const wxString& text, const PSObject& buffer);

// Posts text and a toolkit suffix as one of the shell's own messages.
void Gui_Post(const char* text, const wxString& suffix, int kind);
