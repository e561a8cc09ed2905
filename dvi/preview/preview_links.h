// The anchors and links of what the preview shows: each paint gathers the
// display lists of the pages it draws (recorded with their stop points,
// kept with their page images), moved to window pixels, and a point of
// the window finds the link under it.
#pragma once

#include <string>
#include <vector>

#include "dvi/display_list.h"

// A paint begins: the list of the last paint is dropped.
void Begin_Link_Paint();
// The items of a drawn page (page pixels) join the paint's list, moved by
// the page's origin.
void Append_Page_Links(const std::vector<DisplayItem>& items, int page, int x, int y);
// The last paint's items, in window pixels.
const std::vector<DisplayItem>& Preview_Display_Items();

// The first anchor or link of the last paint whose rectangle holds the
// window point (its edges included; active rectangles are not links), or
// none. Valid until the next paint.
const DisplayItem* Find_Link_At(int x, int y);
// The same as the kind of that item (0 when none); with a buffer, the
// item's html: text is copied into it (cut to size - 1 bytes, always
// NUL-terminated).
int Find_Link_At(int x, int y, char* text, int size);

struct DVI_Document;
// The label the preview last went to (Goto_Label), framed while its page
// is shown.
void Set_Goto_Target(const DVI_Document* document, int page, const std::string& label);
// Its item among the last paint's (the first label of that name on its
// page) while the document is the one shown; none otherwise.
const DisplayItem* Goto_Target_Item(const DVI_Document* shown_document);
