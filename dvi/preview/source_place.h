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
    // A place between two source specials of one page: their numbers among
    // that page's source specials (0 the first) and the top of the first
    // (as dvi.selectsrcinfo takes it); -1 when the place was met exactly
    // or its two specials lie on different pages.
    int first_special = -1, last_special = -1;
    int top = 0;
};

enum class SourcePlaceResult { Shown, NoDocument, NoSourceInfo, NoFile };

// file as the editor names it (relative names are taken from the
// document's folder), 1-based line and column.
SourcePlaceResult Show_Source_Place(const std::string& file, int line, int column, SourcePlace* shown);

// After an edit: the preview's caret goes to the source caret's place
// (file, 1-based line and column). Unless the user moved the view by hand
// since the edit, a place outside the window is scrolled into view, and
// one on a page not shown is shown, the engine typesetting on while it
// lies past the pages typeset so far; past the document's last page, that
// page is shown and the engine is asked for more through the shell's
// continue_typesetting. Waiting while the pages shown, or those after the
// last one, are still to be typeset: the caller asks again when they are.
enum class FollowResult { Placed, NotPlaced, Waiting };
FollowResult Preview_Follow_Typing(const std::string& file, int line, int column);
