// The "pdf" keys of an html: anchor ("/Border[0 0 2] /C[1 0 0]"): the
// border and colour a document asks for its link's frame. They are
// PostScript of the document, run in the safe mode inside save and
// restore, and only the border and colour they leave, checked, are taken:
// their text never reaches an exported file as it stands.
#pragma once

#include <string>

#include "dvi/dvi_draw.h"

// Runs the keys and checks the pairs they leave: a name and its value
// each, /Border an array of three numbers (its third the width), /C an
// array of three numbers 0..1 (clamped); other names are passed over.
// False, with the message naming what is wrong and the keys, when they
// fail or leave anything else; the stacks are as before either way.
bool DVI_Check_Link_Border(const char* keys, DVI_LinkBorder* border);

// The annotation's entries for a checked border: its width (0 without
// one) and, when given, its colour.
std::string DVI_Link_Border_Entries(const DVI_LinkBorder& border);
