// The document outline (bookmarks): collected while a DVI document is read
// and written by every export, as the PDF outline tree or the bulleted
// outline of an SVG export's HTML index page. It lives in its own memory
// pool, so it survives from one export to the next until it is reset.
#pragma once

#include <cstdint>

constexpr int PDF_OUTLINE_LEVELS = 32;

struct PDFOutlineItem {
    PDFOutlineItem* first_child;
    PDFOutlineItem* next_sibling;
    int title_length;
    unsigned char* title;  // the given bytes and two zero bytes
    char* destination;     // empty for generated parents
};

// Empties the outline (the pool returns to its mark).
void PDFWrite_ResetOutlines();
// How PDFWrite_AddOutline places an item: at a level (0 the top, parents
// missing above it made as "(unnamed)"), or under the current item, the
// deepest one still waiting for children, as Distiller's outline marks
// place theirs: the first number is then the item's signed count of the
// children that follow it (0 none; a negative count shows them closed).
enum OutlineMode { OUTLINE_AT_LEVEL = 0, OUTLINE_COUNTED = 1 };
// 1, or 0 for a level outside 0..31 (counted: a current item 31 deep) or
// without memory.
int PDFWrite_AddOutline(int level_or_count, const unsigned char* title, int title_length, const char* destination,
                        OutlineMode mode);
// The first item of the top level, none when the outline is empty.
const PDFOutlineItem* PDFWrite_OutlineRoot();

// The page of a named destination: -1 when there is none of that name or
// its page stays unknown after asking the export's label lookup.
int PDFWrite_DestPage(const char* name);

// The outline tree of a PDF, its top object numbered `outlines`: the
// number of items without children written.
int PDFWrite_WriteOutlines(int outlines);
// The HTML index page of an SVG export to an .html or .htm path.
void SVGWrite_IndexPage();
