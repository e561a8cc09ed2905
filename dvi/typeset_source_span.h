// Whether a stretch of the source is exactly what a stretch of the page
// shows: the test that editing on the page passes before it deletes
// source text, so that a key on the page never takes text the user did
// not see go (a command that typeset a number, a comment, a brace).
#pragma once

#include "dvi/source_text.h"
#include "dvi/stop_points.h"

// The source between the positions of stop points first and second
// (first before second in page order) spells the typeset characters of
// the records [first, second) in order and nothing else: each character
// stands at its own source position and its text is there (ligatures,
// dashes and quotes as typed, a letter beyond ASCII as one UTF-8
// character); between words only blanks, line ends and ties. Every
// record involved has a source position of one file, found in the source
// rather than guessed.
bool Source_Spells_Typeset(const StopPointList& list, int first, int second, const SourceText& source);
