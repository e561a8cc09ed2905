#include "dvi/search/dvi_searches.h"

#include "dvi/dvi_document_cache.h"
#include "dvi/search/engine_pages.h"

DVI_SearchRecord Last_Search;

namespace {

// Scans one page; true when the record got a match there.
bool search_page(DVI_Document* document, DVI_SearchRecord* record, TextMatcher* matcher, int page)
{
    DVI_ScanHooks hooks;
    hooks.on_chars = [&](const uint32_t* codes, int count, int32_t v, int first) {
        if (matcher->code_map)
            DVI_Match_Unicode_Text(matcher, codes, count, v, first);
        else
            DVI_Match_Text(matcher, codes, count, v, first);
    };
    Reset_Matcher(matcher);
    DVI_Scan_Page(document, page, matcher->code_map ? DVI_SCAN_UNICODE : DVI_SCAN_TEXT, hooks);
    if (record->end < 0) {
        // The next page is searched from its first character.
        record->start = 0;
        return false;
    }
    record->page = page;
    return true;
}

// The last match on the page that starts before character `before` (any
// match with a negative `before`); true with the record set to it. The
// page is searched again after each match, from the character after its
// start, as a match may overlap the one before.
bool last_match_on_page(DVI_Document* document, DVI_SearchRecord* record, TextMatcher* matcher, int page, int before)
{
    DVI_SearchRecord last;
    bool found = false;
    for (int from = 0;; from = record->start + 1) {
        record->start = from;
        record->end = -1;
        if (!search_page(document, record, matcher, page) || (before >= 0 && record->start >= before))
            break;
        last = *record;
        found = true;
    }
    if (found)
        *record = last;
    else
        record->end = -1;
    return found;
}

}  // namespace

int DVI_Search_Pages(DVI_Document* document, DVI_SearchRecord* record, const CodeMap* code_map)
{
    TextMatcher matcher;
    matcher.record = record;
    matcher.code_map = code_map;
    record->document = document;
    // The search goes on after the previous hit.
    record->start = record->end;
    record->end = -1;
    if (!document || !DVI_Rescan_If_Changed(document))
        return -1;
    const int pages = document->page_count;
    const int first_page = pages > 0 ? ((record->page % pages) + pages) % pages : 0;
    bool found = false;
    // From the start page on, past the pages typeset so far while the
    // engine has more; then from the first page round to the start page,
    // which is searched again from its beginning so that a single match
    // is found again.
    for (int page = first_page; !found; ++page) {
        if (page >= document->page_count && !More_Engine_Pages(document))
            break;
        found = search_page(document, record, &matcher, page);
    }
    for (int page = 0; page <= first_page && page < document->page_count && !found; ++page)
        found = search_page(document, record, &matcher, page);
    if (!found)
        return 0;
    Last_Search = *record;
    return 1;
}

int DVI_Search_Pages_Back(DVI_Document* document, DVI_SearchRecord* record, const CodeMap* code_map)
{
    TextMatcher matcher;
    matcher.record = record;
    matcher.code_map = code_map;
    record->document = document;
    const int before = record->start;
    record->end = -1;
    if (!document || !DVI_Rescan_If_Changed(document))
        return -1;
    const int pages = document->page_count;
    if (pages <= 0)
        return 0;
    const int start_page = ((record->page % pages) + pages) % pages;
    // Back from the start page to the first; then from the last page back
    // to the start page, which is searched whole so that a single match is
    // found again.
    bool found = last_match_on_page(document, record, &matcher, start_page, before);
    for (int page = start_page - 1; page >= 0 && !found; --page)
        found = last_match_on_page(document, record, &matcher, page, -1);
    for (int page = pages - 1; page >= start_page && !found; --page)
        found = last_match_on_page(document, record, &matcher, page, -1);
    if (!found)
        return 0;
    Last_Search = *record;
    return 1;
}

int DVI_Search_On_Page(DVI_Document* document, DVI_SearchRecord* record)
{
    TextMatcher matcher;
    matcher.record = record;
    record->document = document;
    record->start = 0;
    record->end = -1;
    if (!document || !DVI_Rescan_If_Changed(document) || record->page < 0)
        return -1;
    if (record->page >= document->page_count)
        return 0;
    return search_page(document, record, &matcher, record->page) ? 1 : 0;
}
