#include "dvi/preview/source_place.h"

#include <algorithm>
#include <vector>

#include "dvi/dvi_reader.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/search/dvi_searches.h"
#include "dvi/source_special.h"

namespace {

// How far after the asked line a typeset character is looked for (a
// blank line or a comment typesets nothing).
constexpr int LINES_AHEAD = 50;

// The shown stop point of the file on the first line from `line` on that
// has one, its leftmost column nearest to `column`; -1 when none.
int caret_stop(const std::string& file, int line, int column) {
    const StopPointList& stops = Preview_Stops();
    const std::string folder = Preview.document ? DVI_Directory(Preview.document) : std::string("/");
    std::vector<std::pair<uint32_t, bool>> verdicts;  // each file special read once
    auto in_file = [&](const StopPoint& p) {
        for (const auto& v : verdicts)
            if (v.first == p.file_special) return v.second;
        const bool same = Same_Source_File(Stop_Source_File(p), file, folder);
        verdicts.emplace_back(p.file_special, same);
        return same;
    };
    int best = -1;
    auto better = [&](const StopPoint& p) {
        if (best < 0) return true;
        const StopPoint& b = stops.points[static_cast<size_t>(best)];
        if (p.line != b.line) return p.line < b.line;
        const int dp = p.column > column ? p.column - column : column - p.column;
        const int db = b.column > column ? b.column - column : column - b.column;
        return dp < db;
    };
    for (int i = 0; i < stops.count; ++i) {
        const StopPoint& p = stops.points[static_cast<size_t>(i)];
        if (!Stop_Is_Char(p) || !Stop_Has_Source(p) || p.line < line || p.line > line + LINES_AHEAD) continue;
        if (in_file(p) && better(p)) best = i;
    }
    return best;
}

// The stop points of what the window shows come with a paint; the toolkit
// may paint later, so the window paints now.
void paint_now() {
    if (Preview.window.paint_now) Preview.window.paint_now(Preview.window.window);
}

// The last page the place may lie on: the special before it may start a
// paragraph that goes on over the next pages, up to the page of the
// special after it, or the next page when none follows.
int last_page_of(const SourceSearchResult& found) {
    const int last = found.after == SourceSearchResult{}.after ? found.page + 1 : found.after_page;
    return std::min(last, Preview.document->page_count - 1);
}

void show_page(int page) {
    Preview.document->current_page = page;
    Preview.slide.first_page = page;
    New_Page("Forward search");
    paint_now();
}

// The pages from `first` to the place's last page are shown in turn until
// one shows a typeset character of the place, and the caret goes on it;
// false, with the last page tried shown, when none does.
bool show_caret_from(const SourceSearchResult& found, int first, const std::string& file, int line, int column,
                     SourcePlace* shown) {
    int index = -1;
    for (int page = first; index < 0 && page <= std::max(first, last_page_of(found)); ++page) {
        show_page(page);
        index = caret_stop(file, line, column);
        shown->page = page;
    }
    if (index < 0) return false;
    const StopPoint& p = Preview_Stops().points[static_cast<size_t>(index)];
    shown->line = p.line;
    shown->column = p.column;
    Preview.caret_stop_index = index;
    // Scrolled into view when it lies outside; the caret is placed
    // again on the new place.
    Set_SP_Caret(1);
    paint_now();
    Set_SP_Caret(0);
    return true;
}

// The page of a place the search found is shown and the caret goes on it.
void show_found_place(const SourceSearchResult& found, const std::string& file, int line, int column,
                      SourcePlace* shown) {
    if (found.before != 0 && found.after != SourceSearchResult{}.after && found.after_page == found.page) {
        shown->first_special = found.before_count - 1 - found.before_page_start;
        shown->last_special = found.after_count - 1 - found.after_page_start;
        shown->top = found.top;
    }
    if (!show_caret_from(found, found.page, file, line, column, shown) && Preview.slide.first_page != found.page) {
        shown->page = found.page;
        show_page(found.page);
    }
}

}  // namespace

SourcePlaceResult Show_Source_Place(const std::string& file, int line, int column, SourcePlace* shown) {
    *shown = SourcePlace{};
    DVI_Document* document = Preview.document;
    if (!document) return SourcePlaceResult::NoDocument;
    const SourceSearchResult* found = Search_SrcInfo(document, file, line, column);
    if (!found || found->page == -2) return SourcePlaceResult::NoSourceInfo;
    if (found->page < 0) return SourcePlaceResult::NoFile;
    show_found_place(*found, file, line, column, shown);
    return SourcePlaceResult::Shown;
}


namespace {

bool page_shown(int page) {
    int count = 0;
    const PagePlacement* placed = Shown_Placements(&count);
    for (int i = 0; placed && i < count; ++i)
        if (placed[i].page == page) return true;
    return false;
}

}  // namespace

FollowResult Preview_Follow_Typing(const std::string& file, int line, int column) {
    paint_now();
    if (!Preview.document) return FollowResult::NotPlaced;
    if (Preview.pages_stale) return FollowResult::Waiting;
    const int index = Find_Source_StopPoint(file, line, column, Preview.caret_stop_index);
    if (index >= 0) {
        Preview.caret_stop_index = index;
        Set_SP_Caret(Preview.moved_by_hand ? 0 : 1);
        Report_Caret_Math("update", false);
        return FollowResult::Placed;
    }
    if (Preview.moved_by_hand) return FollowResult::NotPlaced;
    // The engine typesets on while the place lies past the pages typeset
    // so far. Past the end of the document's last page, whether more pages
    // follow is known only once the engine has finished the document: the
    // page is shown first, and the engine asked once the program is idle.
    DVI_Document* document = Preview.document;
    const bool ask_later = Preview.shell.continue_typesetting != nullptr;
    const SourceSearchResult* found =
        Search_SrcInfo(document, file, line, column,
                       ask_later ? SearchPastTheEnd::TakeTheLastPage : SearchPastTheEnd::AskTheEngine);
    const bool unconfirmed = found && found->unconfirmed;
    if (unconfirmed) Preview.shell.continue_typesetting(document, document->page_count);
    FollowResult result = FollowResult::NotPlaced;
    // A line that typesets nothing (blank, a comment) on a page shown
    // leaves the view where it is.
    if (found && found->page >= 0 && !page_shown(found->page)) {
        SourcePlace shown;
        show_found_place(*found, file, line, column, &shown);
        if (shown.line > 0) result = FollowResult::Placed;
    } else if (found && found->page >= 0 && found->page < last_page_of(*found)) {
        // The page shown starts the place's paragraph, whose text goes on
        // over the next pages: the place may be there. The view stays
        // where it was when it is not.
        const DVI_Slide before = Preview.slide;
        const int current = document->current_page;
        SourcePlace shown;
        if (show_caret_from(*found, found->page + 1, file, line, column, &shown)) {
            result = FollowResult::Placed;
        } else {
            Preview.slide = before;
            document->current_page = current;
            New_Page("Forward search");
            paint_now();
        }
    }
    // Not on that page: the place is followed again once the pages after
    // it are typeset.
    if (unconfirmed && result != FollowResult::Placed) return FollowResult::Waiting;
    return result;
}
