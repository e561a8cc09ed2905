// A document's own bookmarks as hyperref gives them to dvips: "ps:"
// specials on the first page, each an outline pdfmark such as
//   ps:SDict begin [/Count -1/Dest (section.1) cvn/Title (Intro) /OUT pdfmark end
// in the order the items come, each with the signed count of the items
// under it. The text is read, never run: a mark in any other form is no
// bookmark.
#pragma once

#include <string>
#include <vector>

struct DVI_Document;

struct DVI_OutlineMark {
    int count = 0;            // the items under it (negative: shown closed)
    std::string title;        // the string's bytes (UTF-16 behind FE FF, or 8-bit)
    std::string destination;  // the named destination it leads to
};

// The bookmark one special gives; false for any other special.
bool DVI_Read_Outline_Mark(const std::string& special, DVI_OutlineMark* mark);

// The bookmarks of the document's first page, in order.
std::vector<DVI_OutlineMark> DVI_Outline_Marks(DVI_Document* document);
