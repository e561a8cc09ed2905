// The preview's searches over the document it shows: text from the caret
// on (the match is selected when its page is next drawn), labels, and the
// document's link targets for the document writer. The searches
// themselves are dvi/search's, shared with the viewer.
#pragma once

#include <string>

#include "dvi/search/text_matcher.h"

struct DVI_Document;
struct PagePlacement;

// Searches from the caret on (from the first page shown without a caret),
// or back from it: `text` with case folding, or, with a map, `unicode`
// matched through it. Found: the position before goes on the history, the
// view jumps to the match's page and line, and 1. Not found: 0.
enum class SearchDirection { Forward, Back };
int DVI_Search_Text(const std::string& text, const std::u16string& unicode, const CodeMap* map,
                    SearchDirection direction = SearchDirection::Forward);

// A page was drawn into the paint's stop points from `first_stop` on:
// when it holds the match of the last text search, the match becomes the
// selection, the caret goes to its end and the editor follows.
void Select_Found_Text(int page, int first_stop);
// The match is no longer to be selected (another document is shown).
void Forget_Found_Text();

// The label in the document: a hypertext anchor (with `approximate` the
// closest name when none is equal), "NAME@line.N", "page=N" or a page
// number. 1 with its page and the top of its line (points below TeX's
// origin), else 0.
int Find_Label(DVI_Document* document, const std::string& label, int approximate, int* page, int* top);
