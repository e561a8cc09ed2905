// The text of a loaded entry after the user changed it, written over the
// entry's own text so that a save changes only what was edited.
#pragma once

#include <string>

#include "apps/refkeep/bib_records.h"

// The entry's text with the type word, the key and every field the user
// left alone as they were written; an edited value in Refkeep's form in
// its field's place; a new field after the last one, with its indent; a
// deleted field gone with its text. Empty when the text cannot be matched
// field by field to what was loaded: the caller then writes the entry in
// Refkeep's form.
std::string EntryOverItsText(const BibSourcePiece& piece, const BibEntry& entry);
