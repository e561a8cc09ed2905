// Forward search: the place of a source line in the document shown. The
// page that holds it (from the document's source specials) is shown, and
// the caret goes on the first typeset character of that line, or of the
// next line that has one. Scrivla's and Sevok's dvi.searchsrcinfo.
#pragma once

#include <string>

struct SourcePlace {
    int page = -1;   // 0-based; -1 none
    int line = 0;    // the line the caret went to (0: no caret placed)
    int column = 0;
};

enum class SourcePlaceResult { Shown, NoDocument, NoSourceInfo, NoFile };

// file as the editor names it (relative names are taken from the
// document's folder), 1-based line and column.
SourcePlaceResult Show_Source_Place(const std::string& file, int line, int column, SourcePlace* shown);
