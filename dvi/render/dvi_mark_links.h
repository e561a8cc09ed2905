// The pdfmark links and destinations of a DVI page (hyperref with the
// dvips driver writes them as "ps:" specials) and the rectangles the page's PostScript marks
// active (.addactiverectangle) join the page's display list while the
// preview records one, as the html: anchors do.
#pragma once

struct PSObject;

// Takes the pdfmarks and active rectangles of the pages drawn from now
// on; the previous takers come back when the scope ends.
class DVI_MarkLinkScope {
public:
    DVI_MarkLinkScope();
    ~DVI_MarkLinkScope();
    DVI_MarkLinkScope(const DVI_MarkLinkScope&) = delete;
    DVI_MarkLinkScope& operator=(const DVI_MarkLinkScope&) = delete;

private:
    void (*previous_)(const char*, const PSObject*, int);
    void (*previous_active_)(const int*);
};
