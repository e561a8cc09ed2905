// The figures the preview left blank on the pages it drew of its document
// (a figure in a form only another driver draws, a file missing or not
// PostScript), each with the notice that says which and what to do, so
// that the program can list them where the author looks for what went
// wrong. A page's entries are those of its last drawing; another document
// shown starts an empty list.
#pragma once

#include <string>
#include <vector>

struct UndrawnFigure {
    int page = 0;  // from 0
    std::string notice;
};

// In page order. A page drawn again: what its last drawing noted goes at
// Begin_Page_Figures, what this one notes comes through
// Note_Undrawn_Figure, and End_Page_Figures tells whether the page's
// entries changed.
const std::vector<UndrawnFigure>& Undrawn_Figures();
void Begin_Page_Figures(int page);
void Note_Undrawn_Figure(const std::string& notice);
bool End_Page_Figures();

void Forget_Undrawn_Figures();
