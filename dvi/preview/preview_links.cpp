/*
 * Keeps the anchors and links of the last paint in window pixels and answers which one lies under
 * a point. A paint must call Begin_Link_Paint first and then Append_Page_Links for each page it
 * draws. The lookups scan that one list in the order of appending, so the first match wins.
 */
#include "dvi/preview/preview_links.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<DisplayItem> painted_links;

struct GotoTarget {
    const DVI_Document* document = nullptr;
    int page = -1;
    std::string label;
} goto_target;

}  // namespace

void Begin_Link_Paint() { painted_links.clear(); }

void Append_Page_Links(const std::vector<DisplayItem>& items, int page, int x, int y)
{
    // Moves copies, so the page's own list stays in page pixels for later paints.
    for (DisplayItem item : items) {
        item.page = page;
        item.x0 += x;
        item.x1 += x;
        item.y0 += y;
        item.y1 += y;
        painted_links.push_back(std::move(item));
    }
}

const std::vector<DisplayItem>& Preview_Display_Items() { return painted_links; }

const DisplayItem* Find_Link_At(int x, int y)
{
    for (const DisplayItem& item : painted_links)
        if (item.kind != DISPLAY_ACTIVE && item.x0 <= x && x <= item.x1 && item.y0 <= y && y <= item.y1)
            return &item;
    return nullptr;
}

int Find_Link_At(int x, int y, char* text, int size)
{
    const DisplayItem* item = Find_Link_At(x, y);
    if (text && size > 0) {
        // One byte is kept for the NUL: with size 4, "abcdef" is cut to "abc".
        const std::string& found = item ? item->text : std::string();
        const size_t n = std::min(found.size(), static_cast<size_t>(size - 1));
        std::memcpy(text, found.data(), n);
        text[n] = '\0';
    }
    return item ? item->kind : 0;
}

void Set_Goto_Target(const DVI_Document* document, int page, const std::string& label)
{
    goto_target = GotoTarget{document, page, label};
}

const DisplayItem* Goto_Target_Item(const DVI_Document* shown_document)
{
    // The remembered document pointer is only compared here, not followed.
    if (!shown_document || shown_document != goto_target.document)
        return nullptr;
    for (const DisplayItem& item : painted_links)
        if (item.page == goto_target.page && Display_Item_Name(item) == goto_target.label)
            return &item;
    return nullptr;
}
