/*
 * Searches a DVI document page by page, beginning at the record's page and going round past the
 * last one, until a hit or until each page was scanned once.
 */
#include "apps/sevok/dvi_searches.h"
#include "apps/sevok/sevok_documents.h"
#include "dvi/dvi_document_cache.h"

namespace sevok {

DVI_SearchRecord Last_Search;

int DVI_Search_Pages(DVI_Document* document, DVI_SearchRecord* record, const CodeMap* code_map)
{
    TextMatcher matcher;
    matcher.record = record;
    matcher.code_map = code_map;
    record->document = document;
    // The search goes on after the previous hit.
    record->start = record->end;
    // -1 stands for no hit; a value of 0 or more after a page's scan ends the search.
    record->end = -1;
    if (!document || !Rescan_If_Changed(document))
        return -1;
    DVI_ScanHooks hooks;
    hooks.on_chars = [&](const uint32_t* codes, int count, int32_t v, int first) {
        if (code_map)
            DVI_Match_Unicode_Text(&matcher, codes, count, v, first);
        else
            DVI_Match_Text(&matcher, codes, count, v, first);
    };
    int pages = document->page_count;
    // Brings the page into range, also from below zero: page -1 of 10 becomes 9.
    int first_page = pages > 0 ? ((record->page % pages) + pages) % pages : 0;
    bool found = false;
    for (int i = 0; i < pages && !found; ++i) {
        int page = (first_page + i) % pages;
        Reset_Matcher(&matcher);
        DVI_Scan_Page(document, page, code_map ? DVI_SCAN_UNICODE : DVI_SCAN_TEXT, hooks);
        if (record->end >= 0) {
            record->page = page;
            found = true;
        } else {
            // The old hit's position counts on the first page scanned; the next ones are searched
            // from 0.
            record->start = 0;
        }
    }
    Last_Search = *record;
    return found ? 1 : 0;
}

}  // namespace sevok
