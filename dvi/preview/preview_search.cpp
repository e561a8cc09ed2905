#include "dvi/preview/preview_search.h"

#include <algorithm>
#include <cstdio>

#include "dvi/preview/page_placement.h"
#include "dvi/preview/position_history.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/search/dvi_searches.h"
#include "lokadis/lokadis.h"

namespace {

// The last text search's record; its match waits to be selected until
// its page is drawn.
DVI_SearchRecord search;
bool match_pending = false;
bool have_match = false;

// The caret's page and the characters before it on that page.
void caret_place(int* page, int* characters)
{
    *page = Preview.slide.first_page;
    *characters = 0;
    const int caret = Preview.caret_stop_index;
    int count = 0;
    const PagePlacement* placements = Shown_Placements(&count);
    if (caret < 0 || !placements)
        return;
    PagePosition position;
    position.index = caret;
    if (!Slide_To_Page_Pos(&position, placements, count))
        return;
    *page = position.page;
    const StopPointList& stops = Preview_Stops();
    for (int i = caret - position.offset; i < caret && i < stops.count; ++i)
        if (Stop_Is_Char(stops.points[static_cast<size_t>(i)]))
            ++*characters;
}

}  // namespace

int DVI_Search_Text(const std::string& text, const std::u16string& unicode, const CodeMap* map,
                    SearchDirection direction)
{
    DVI_Document* document = Preview.document;
    if (!document)
        return 0;
    const bool back = direction == SearchDirection::Back;
    int page = 0, characters = 0;
    caret_place(&page, &characters);
    // A viewer whose match's page is still shown goes on from the match
    // (its caret only marks a place to hand to the editor). The editor put
    // the caret where the match's source is, which may be inside the
    // match: searching again goes on after it, or back before it, all the
    // same.
    if (have_match && search.document == document && Preview.shell.viewer
        && Preview.slide.first_page == search.page) {
        page = search.page;
        characters = back ? search.start : search.end;
    } else if (have_match && search.document == document && search.page == page && characters >= search.start
               && characters <= search.end) {
        characters = back ? search.start : std::max(characters, search.end);
    }
    search = DVI_SearchRecord{};
    search.document = document;
    if (map) {
        search.unicode_text = unicode;
        search.length = static_cast<int>(unicode.size());
    } else {
        search.text = text;
        search.length = static_cast<int>(text.size());
    }
    search.page = page;
    (back ? search.start : search.end) = characters;
    char line[80];
    std::snprintf(line, sizeof line, "page=%d, Cnt=%d%s", page, characters, back ? ", back" : "");
    Preview_Post("INFO: DVI_Search_Text from ", line, LKD_KIND_END);
    match_pending = have_match = false;
    if ((back ? DVI_Search_Pages_Back(document, &search, map) : DVI_Search_Pages(document, &search, map)) != 1)
        return 0;
    match_pending = have_match = true;
    Push_DVIState();
    Jump_To(search.page, search.top);
    return 1;
}

void Select_Found_Text(int page, int first_stop)
{
    if (!match_pending || search.document != Preview.document || search.page != page)
        return;
    const StopPointList& stops = Preview_Stops();
    int first = -1, last = -1, characters = 0;
    for (int i = first_stop; i < stops.count && last < 0; ++i) {
        if (!Stop_Is_Char(stops.points[static_cast<size_t>(i)]))
            continue;
        if (characters == search.start)
            first = i;
        if (++characters == search.end)
            last = i + 1;
    }
    match_pending = false;
    if (first < 0 || last < 0)
        return;
    Preview_Post("INFO: Set cursor at found position", "", LKD_KIND_END);
    Set_Preview_Selection(first, last);
    const int caret = last < stops.count ? last : last - 1;
    if (!Preview.shell.viewer) {
        DVI_Update_Caret(caret, -1);  // the editor's caret follows to the match's source
        return;
    }
    // A viewer's user stays on the page: the editor is not brought up over
    // the viewer at every match (a click on the page hands a place on).
    Preview.caret_stop_index = caret;
    Set_SP_Caret(1);
}

void Forget_Found_Text() { match_pending = have_match = false; }

int Find_Label(DVI_Document* document, const std::string& label, int approximate, int* page, int* top)
{
    if (!document)
        return 0;
    DVI_SearchRecord record;
    record.text = label;
    if (DVI_Find_Target(document, &record, approximate) != 1)
        return 0;
    *page = record.page;
    *top = record.top;
    return 1;
}
