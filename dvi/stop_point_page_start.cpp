// The source position a page starts with: what the source specials of
// the pages before it left. TeX writes a special where a paragraph
// begins, so text that goes on from the page before has none of its own.
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/page_source_specials.h"
#include "dvi/source_special.h"
#include "dvi/stop_points.h"

namespace {

// How far back a page's start is looked for.
constexpr int PAGES_BACK = 8;

}  // namespace

void Begin_Stop_Page_Of(StopPointList* list, DVI_Document* document, int page)
{
    Begin_Stop_Page(list, SourceInfo{});
    if (!document || page <= 0)
        return;
    // The latest earlier page with a special that names a file; from there
    // the specials are replayed in order.
    struct Seen {
        uint32_t offset;
        std::string text;
    };
    for (int back = page - 1; back >= 0 && back >= page - PAGES_BACK; --back) {
        std::vector<Seen> specials;
        bool names_file = false;
        const DVI_SourceSpecialVisitor visit = [&](int64_t offset, const std::string& text, int32_t) {
            specials.push_back({static_cast<uint32_t>(offset), text});
            names_file = names_file || Parse_Source_Special(text).names_file;
        };
        DVI_Page_Source_Specials(document, back, visit);
        if (!names_file)
            continue;
        for (int replay = back; replay < page; ++replay) {
            if (replay > back) {
                specials.clear();
                DVI_Page_Source_Specials(document, replay, visit);
            }
            for (const Seen& special : specials)
                Record_Source_Special(list, special.offset, special.text);
        }
        return;
    }
}
