// Searches over a DVI document, a file on disk or the engine's pages in
// memory: text on the pages, hypertext labels and page numbers, source
// positions, and the collection of link targets for the document writer.
// Each search over a file reopens it, rescans it when a TeX run rewrote
// it, walks the pages it needs with the core's page interpreter and
// closes it again. Text and label searches over the engine's document
// let the engine typeset on when they run past its last page.
#pragma once

#include <string>

#include "dvi/search/dvi_search_record.h"
#include "dvi/search/text_matcher.h"
#include "dvi/dvi_document.h"

// Searches the record's pattern from the record's page and from after its
// last hit, wrapping round the document once (back to the start page, so
// that a document's only match is found again). With a code map the page's
// bytes are mapped to Unicode and matched against `unicode_text`; without
// one, `text` is matched with case folding. 1 found (record's page, start,
// end, top set; copied to Last_Search), 0 not, -1 when the file cannot be
// opened.
int DVI_Search_Pages(DVI_Document* document, DVI_SearchRecord* record, const CodeMap* code_map);

// The same search backwards: the last match that starts before the
// record's `start` on its page, else the last match of the pages before,
// wrapping round from the first page to the last and back to the start
// page (searched whole). Only the pages the document has so far are
// searched. Results as DVI_Search_Pages.
int DVI_Search_Pages_Back(DVI_Document* document, DVI_SearchRecord* record, const CodeMap* code_map);

// Searches the record's text (case folded) on the record's page alone,
// from its first character, a page the document already has: 1 found
// (start, end, top set), 0 not, -1 when the file cannot be opened. The
// last search (Last_Search) stays as it was.
int DVI_Search_On_Page(DVI_Document* document, DVI_SearchRecord* record);

// Finds the page of the record's text: a hypertext anchor name (exact,
// case-insensitive; with `search_all` the closest by leading characters);
// "NAME@line.N": the anchor NAME@line.M with M nearest to N; "page=N": the
// absolute 0-based page N; any other text of five or more characters: the
// first page whose \count0 is the number after the first five characters.
// 1 found (record's page set; copied to Last_Target), 0 not.
int DVI_Find_Target(DVI_Document* document, DVI_SearchRecord* record, int search_all);

// Where a source position lies in the document, from its source specials.
struct SourceSearchResult {
    std::string file;
    int line = 0;
    int column = 0;
    int specials = 0;                  // source specials met
    int32_t before = -2097152000;      // best (position - target) <= 0
    int32_t after = 2097152000;        // best (position - target) >= 0
    int64_t offset = 0;                // of the best special before
    int before_count = 0;              // special counts of the best ones
    int after_count = 0;
    int before_page_start = 0;         // specials met before the pages of the best ones
    int after_page_start = 0;
    int after_page = -1;               // the page of the best special after
    int page = -2;                     // -2: no special met, -1: none of the file
    int left = 0;
    int top = 0;                       // v / 65536 of the best special before
    // Taken on the last page typeset without asking the engine whether
    // more pages follow (SearchPastTheEnd::TakeTheLastPage).
    bool unconfirmed = false;
};

// What a search on the engine's document does with a place past every
// special met, when the last page typeset holds the best special before
// it and is the last page the engine's latest pass to the end made: ask
// the engine for the pages after it (which may take finishing the whole
// document, its .aux read again included), or take that page; the caller
// then asks the engine for them itself. The page is taken once until the
// engine has reached the end again.
enum class SearchPastTheEnd { AskTheEngine, TakeTheLastPage };

// Positions are compared as line * 65536 + column. The scan stops at an
// exact hit. On the engine's document, a place past the pages typeset so
// far (no special at or after it met) lets the engine typeset on, at most
// a thousand pages for one search. None without a document or when its file cannot be opened;
// otherwise the program-wide result.
const SourceSearchResult* Search_SrcInfo(DVI_Document* document, const std::string& file, int line,
                                         int column,
                                         SearchPastTheEnd past_the_end = SearchPastTheEnd::AskTheEngine);

// Where DVI_Collect_Targets sends each anchor: name, 0-based page and the
// distance below the top of the page in 1/1000 inch.
using TargetSink = void (*)(const char* name, int page, float y);
// The sink in use; the document writer's named destinations by default.
extern TargetSink Collect_Target_Sink;

// Hands every anchor name of the document to the sink, placed as the page
// is drawn with TeX's origin `origin_top_pt` big points below its top. 1,
// -1 when the file cannot be opened, 0 without a document.
int DVI_Collect_Targets(DVI_Document* document, float origin_top_pt = 72.0f);

