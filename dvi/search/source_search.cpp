#include <algorithm>
#include <cstdio>
#include <string>

#include "dvi/search/dvi_searches.h"
#include "dvi/source_special.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_reader.h"
#include "dvi/page_source_specials.h"
#include "dvi/search/engine_pages.h"

namespace {

SourceSearchResult result;

constexpr int64_t DISTANCE_LIMIT = 2097152000;

// How many pages one search lets the engine typeset at most: a document
// that makes pages without end (a loop with \newpage) must not hold the
// search for ever.
constexpr int MORE_PAGES_LIMIT = 1000;
// The pages asked for at once grow from one to this many: each request
// is an engine call during which the program paints, and a place far
// past the pages typeset (the source scrolled on alone) took a call and
// a paint per page.
constexpr int MORE_PAGES_AT_ONCE = 64;

// line * 65536 + column; lines of damaged or huge files stay in range.
int32_t difference(int line, int column, const SourceSearchResult& target)
{
    int64_t d = (int64_t(line) - target.line) * 65536 + (int64_t(column) - target.column);
    return static_cast<int32_t>(std::clamp(d, -DISTANCE_LIMIT, DISTANCE_LIMIT));
}

// What the walk remembers between the specials of the document.
struct SourceWalk {
    std::string folder;
    bool in_target_file = false;   // the last special naming a file named the target
    int line = 0;                  // the last line given
    int page = 0;
    int page_start = 0;            // specials met before this page
    // The last file a special named and whether it is the target: nearly
    // every special of a page names the same file, and comparing names
    // makes both paths whole.
    std::string last_named;
    bool last_named_is_target = false;
};

void consider(SourceWalk* walk, int32_t diff, int64_t offset, int32_t v)
{
    if (diff <= 0 && diff > result.before) {
        result.before = diff;
        result.page = walk->page;
        result.offset = offset;
        result.before_count = result.specials;
        result.before_page_start = walk->page_start;
        result.left = 0;
        result.top = v / 65536;
    }
    if (diff >= 0 && diff < result.after) {
        result.after = diff;
        result.after_count = result.specials;
        result.after_page = walk->page;
        result.after_page_start = walk->page_start;
    }
}

void source_special(SourceWalk* walk, int64_t offset, const std::string& text, int32_t v)
{
    SourceSpecial special = Parse_Source_Special(text);
    if (special.kind == SourceSpecialKind::None)
        return;
    ++result.specials;
    if (result.page == -2)
        result.page = -1;
    if (special.names_file) {
        if (special.file != walk->last_named || walk->last_named.empty()) {
            walk->last_named = special.file;
            walk->last_named_is_target = Same_Source_File(special.file, result.file, walk->folder);
        }
        walk->in_target_file = walk->last_named_is_target;
    }
    switch (special.kind) {
    case SourceSpecialKind::Compact:
        if (special.names_file && special.file.empty())
            walk->in_target_file = false;
        if (special.line >= 0)
            walk->line = special.line;
        if (walk->in_target_file)
            consider(walk, difference(walk->line, special.column, result), offset, v);
        return;
    case SourceSpecialKind::Src:
        if (walk->in_target_file)
            consider(walk, difference(special.line, result.column, result), offset, v);
        return;
    case SourceSpecialKind::OmLines:
        walk->line = special.line;
        return;
    case SourceSpecialKind::OmColumn:
        if (walk->in_target_file)
            consider(walk, difference(walk->line, special.column, result), offset, v);
        return;
    default:
        return;
    }
}

// The last page typeset holds the best special before the place, and was
// the document's last when the engine last reached the end; more pages may
// still come. Not taken twice before the engine reaches the end again: an
// engine that could not get there (it stopped) is asked by the search.
bool last_page_at_end(const DVI_Document* document)
{
    const DVI_EngineLink* engine = document->engine;
    return engine && engine->buffer && engine->buffer->more_pages && !document->last_page_taken &&
           document->page_count > 0 && document->page_count == document->page_count_at_end &&
           result.page == document->page_count - 1;
}

}  // namespace

const SourceSearchResult* Search_SrcInfo(DVI_Document* document, const std::string& file, int line,
                                         int column, SearchPastTheEnd past_the_end)
{
    if (!document)
        return nullptr;
    char heading[700];
    std::snprintf(heading, sizeof heading, "%.255s for srcinfo %.255s(line=%d,col=%d)",
                  document->path.c_str(), file.c_str(), line, column);
    DVI_Message(std::string("Scanning DVI file: ") + heading);
    result = SourceSearchResult{};
    result.file = file;
    result.line = line;
    result.column = column;
    if (!DVI_Rescan_If_Changed(document))
        return nullptr;
    SourceWalk walk;
    walk.folder = DVI_Directory(document);
    const DVI_SourceSpecialVisitor visit = [&](int64_t offset, const std::string& text, int32_t v) {
        source_special(&walk, offset, text, v);
    };
    // While the place lies past the pages typeset so far (nothing at or
    // after it met yet), the engine typesets on and the new pages are
    // scanned.
    int more_pages = 0, at_once = 1;
    for (;; ++walk.page) {
        if (walk.page >= document->page_count) {
            if (result.after != SourceSearchResult{}.after)
                break;
            if (past_the_end == SearchPastTheEnd::TakeTheLastPage && last_page_at_end(document)) {
                result.unconfirmed = true;
                document->last_page_taken = true;
                break;
            }
            if (more_pages == MORE_PAGES_LIMIT) {
                DVI_Message("WARNING: Search_SrcInfo - no more pages typeset for one search: "
                            + std::to_string(MORE_PAGES_LIMIT));
                break;
            }
            int asked = std::min(at_once, MORE_PAGES_LIMIT - more_pages);
            // Not past the last page of the latest end in one request: the
            // place may lie on it, and past it lies the end of the document.
            const int to_last_page = document->page_count_at_end - document->page_count;
            if (past_the_end == SearchPastTheEnd::TakeTheLastPage && to_last_page > 0)
                asked = std::min(asked, to_last_page);
            if (!More_Engine_Pages(document, asked))
                break;
            more_pages += asked;
            at_once = std::min(2 * at_once, MORE_PAGES_AT_ONCE);
        }
        walk.page_start = result.specials;
        DVI_Page_Source_Specials(document, walk.page, visit);
        if (result.before == 0 || result.after == 0)
            break;
    }
    return &result;
}

