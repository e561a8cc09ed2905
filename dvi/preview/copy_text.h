// The typeset text of a range of stop points as the copy tool hands it to
// the clipboard: characters in page order through the preview's character
// map, the f-ligatures spelled out, and the end markers between runs made
// a space between words of a line or a line feed where the next run
// starts on a lower line.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/stop_points.h"

// UTF-8 text of the stop points [first, last) of list; `map` has 256
// entries from font code to character.
std::string Stop_Points_Text(const StopPointList& list, int first, int last, const uint16_t* map);
