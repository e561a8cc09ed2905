// The file and colour dialogs of the script. Both are modal; tests replace
// them with an answer of their own, since nobody can click on a virtual
// display.
#pragma once

#include <cstddef>

#include <wx/colour.h>
#include <wx/string.h>

// A Win32 filter (pairs of NUL-terminated texts, ended by an empty text)
// in the toolkit's form: the separating NULs become '|'.
wxString Chooser_Filter(const char* bytes, size_t length);

// Asks for a file to open, or with save for a name to save under (the
// user confirms replacing a file that is there), starting at the path
// *path proposes (its folder and name; empty: none); true with *path for
// OK with a file chosen.
using FileChooser = bool (*)(const wxString& title, const wxString& filter, bool save, wxString* path);
// Asks for a colour starting at *colour; true with the new one for OK.
using ColourChooser = bool (*)(wxColour* colour);

// A name chosen to save under, given without an extension, with the
// extension of the filter's first pattern ("*.tex" gives ".tex"); any
// other name, or a filter whose first pattern names no extension, as it is.
wxString Chooser_With_Default_Extension(const wxString& path, const wxString& filter);

// Replace the dialogs (none puts the toolkit's back); the one before.
FileChooser Chooser_SetFile(FileChooser chooser);
ColourChooser Chooser_SetColour(ColourChooser chooser);
FileChooser Chooser_File();
ColourChooser Chooser_Colour();
