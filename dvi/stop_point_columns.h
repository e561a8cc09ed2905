// Columns for stop points whose source special named only a line.
//
// TeX's own source specials ("src:LINE FILE", as latex -src-specials
// writes them) mark where a paragraph, box or formula began, not where
// each character came from. To place the caret on a clicked word, the
// typeset words after such a special are found again in the source text,
// in order, from the line before the special's line on (a special can
// name the line after the one the paragraph began on). Each word's
// letters must stand together in the source as a whole word (only "\-",
// "\/", braces, and where the page shows a sign between letters a few
// signs, may come between them); of the candidate places the first that
// the next two words follow closely is taken, so that a short word is not
// matched too early. Text typeset away from where it was given (a title
// from the preamble) is looked for near the file's start and a stretch
// back from where the words before reached, when the next words confirm
// it. A matched character gets the line and the 1-based byte
// column of the logical source line it stands on; a word that is not
// found in the source (a logo, a generated number) gets the place that
// the words before it reached, marked as guessed; a word of signs alone
// (the "." after a reference) is placed where its signs stand once
// between the words found around it, else guessed too. A word the source
// does not spell right between two found words, where a command follows
// the blanks after the first (a reference's number), is placed at that
// command, signs at its end where they stand once before the next word.
// A character found inside a formula of the source gets the math mark.
#pragma once

#include "dvi/source_text.h"
#include "dvi/stop_points.h"

// Resolves the records [from, list->count).
void Resolve_Stop_Columns(StopPointList* list, int from, const SourceTextLookup& lookup);

// The source text a typeset character code stands for in TeX's text
// fonts (ligatures spelled out, quotes and dashes as typed), "" for a
// code that has no plain spelling.
const char* Stop_Code_Text(uint16_t code);

// What the page shows between words stands for these in the source.
inline bool Is_Gap_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '~'; }
