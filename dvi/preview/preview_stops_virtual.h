// Stop points between words. A page's stop points stand on typeset
// characters and on the end of each word; where the source has more
// between two words than the one character the page shows as a space
// (blanks before a command, a line end before an indented line), the
// caret could not stand there, and typing on the page could not land
// there. A virtual stop point is added for such a place.
#pragma once

#include "dvi/stop_point_columns.h"
#include "dvi/stop_points.h"

// After each word's end marker of the records [first, count) that is not
// in math, has a source, and is followed by a gap in the source (the next
// record of another file, further on its line by more than one column, on
// a later line, or none): a blank at the marker's column adds a stop point
// one column further, the end of its line one at the next line's start
// (unless the next record stands there). The added record is a copy of
// the marker, placed halfway to the next record on the same baseline.
// Returns how many were added; those that do not fit the list are lost
// (and reported).
int Add_Virtual_StopPoints(StopPointList* list, int first, const SourceTextLookup& lookup);
