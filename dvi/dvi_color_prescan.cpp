// Colour stacks and backgrounds of every page from one walk over the
// specials: the colours a page starts with depend on all pages before it,
// so they cannot wait until those pages happen to be drawn.
#include <strings.h>

#include "dvi/dvi_color_stack.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_special_args.h"

namespace {

bool has_keyword(const std::string& text, const char* keyword)
{
    size_t n = std::char_traits<char>::length(keyword);
    return text.size() >= n && strncasecmp(text.c_str(), keyword, n) == 0;
}

}  // namespace

bool DVI_Scan_Page_Colors(DVI_ColorScan* scan, DVI_Source* source, std::string* error)
{
    DVI_PageWalk walk;
    walk.on_special = [scan](int64_t, const std::string& raw) {
        std::string text = Special_Skip_Blanks(raw);
        if (has_keyword(text, "color")) {
            DVI_Color_Special(&scan->stack, text.size() > 6 ? text.substr(6) : std::string());
        } else if (has_keyword(text, "background")) {
            // A background holds for its page and the pages after it,
            // until another one is given.
            std::string color = DVI_Background_Argument(text);
            if (!color.empty())
                scan->background = color;
        }
    };
    return DVI_Walk_Page(source, walk, error);
}

int DVI_Prescan_Colors(DVI_Document* document, int fd)
{
    int pages = document->page_count;
    std::vector<std::string> stacks(pages), backgrounds(pages);
    DVI_ColorScan scan;
    for (int page = 0; page < pages; ++page) {
        stacks[page] = DVI_Color_Stack_Join(scan.stack);
        DVI_Source source;
        DVI_Source_Open_File(&source, fd, document->page_offsets[page]);
        std::string error;
        // A damaged page keeps what its specials did up to the damage; the
        // other pages still open.
        if (!DVI_Scan_Page_Colors(&scan, &source, &error))
            DVI_Message("ERROR: page " + std::to_string(page + 1) + ": " + error);
        backgrounds[page] = scan.background;
    }
    document->color_stacks = std::move(stacks);
    document->backgrounds = std::move(backgrounds);
    return 1;
}
