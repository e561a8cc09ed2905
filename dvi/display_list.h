// The display list of a page: the places where a click on the preview
// means more than placing the caret (hypertext anchors and links, as the
// html: anchors and the pdfmark links of a page give them, and the
// rectangles its PostScript marks active). It is recorded
// with the page's stop points while the preview draws the page, in the
// same page pixels, and kept with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DisplayItemKind : int {
    DISPLAY_DO = 2,      // html:<a do=...>
    DISPLAY_NAME = 3,    // html:<a name=...>, a label
    DISPLAY_HREF = 4,    // a link: html:<a href=...> or a pdfmark /Link
    DISPLAY_SOURCE = 5,  // the marker of a "src:" special
    DISPLAY_ACTIVE = 6,  // a rectangle the page's PostScript marked active
};

struct DisplayItem {
    int kind = 0;
    uint32_t offset = 0;           // DVI offset of the anchor's opening special (0: none)
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the rectangle, corners included
    int page = -1;                 // the page (0-based), once a paint placed it
    // The anchor as an html: special ("html:<a href=\"...\">"): the
    // opening special's own text, or one made for a pdfmark link or
    // destination.
    std::string text;
    uint32_t colour = 0;           // the colour its frame is drawn in (0x00BBGGRR), 0 none
};

// How the preview shows the anchors of the pages it draws (only while it
// records their stop points: exports, prints and searches are not
// touched): the colour special the text inside an anchor is set in, by
// the anchor's kind ("" keeps the document's colour), and the colour the
// anchor's display items carry for their frames (0 none). The preview
// sets it from its show flags and colours before it draws a page.
// With source markers on, a "src:" special gets a marker icon and an item
// of its own; with anchor markers on, so does an anchor around nothing
// drawn.
struct AnchorLook {
    std::string name_color, href_color, do_color;
    uint32_t link_color = 0;
    // Links framed as their "pdf" keys ask (while links carry no colour of
    // the preview's own): a link with a border width takes the keys'
    // colour (black without one), one without a border none.
    bool pdf_borders = false;
    bool source_markers = false;
    bool anchor_markers = false;
};
extern AnchorLook Preview_Anchor_Look;

// A page keeps at most this many items; further ones are dropped.
constexpr int DISPLAY_LIST_LIMIT = 1024;

// Adds an item when the list has room; false when it is full.
bool Add_Display_Item(std::vector<DisplayItem>* list, const DisplayItem& item);

// The html: text of a link to target ("#name" for a label of the
// document); empty when the target cannot be quoted (it holds both quote
// characters).
std::string Display_Link_Text(const std::string& target);
// The same for a label ("html:<a name=...>").
std::string Display_Name_Text(const std::string& name);
// The name of a label item ("" for other items).
std::string Display_Item_Name(const DisplayItem& item);
