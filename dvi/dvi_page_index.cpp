// The page index: each page's bop offset and \count0, from the back
// pointers of the bops or from a "pageindex" global special.
#include <cstdio>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_reader.h"

namespace {

void clear_index(DVI_Document* document)
{
    document->page_offsets.clear();
    document->page_count0.clear();
}

}  // namespace

int Walk_Page_Index(int64_t last_bop, DVI_Document* document, int fd)
{
    DVI_Message("Collect Page Index by walking pages");
    int pages = document->page_count;
    // The tables and the count always agree: during the walk and after a
    // failed one there are no pages.
    clear_index(document);
    document->page_count = 0;
    std::vector<int64_t> offsets(pages + 1);
    std::vector<int32_t> count0(pages);
    int64_t offset = last_bop;
    int64_t later_offset = document->postamble_offset;
    DVI_Source source;
    for (int page = pages - 1; page >= 0; --page) {
        // Back pointers lead strictly towards the start of the file; one
        // that does not would walk in circles or outside the pages.
        if (offset < 0 || offset >= later_offset) {
            char text[200];
            std::snprintf(text, sizeof text, "ERROR: Bad page pointer %lld in DVI-file '%s'",
                          static_cast<long long>(offset), document->path.c_str());
            DVI_Message(text);
            return 0;
        }
        DVI_Source_Open_File(&source, fd, offset);
        int opcode = DVI_Get_Byte(&source);
        if (opcode != DVI_BOP && opcode != DVI_COMPACT_BOP) {
            char text[200];
            std::snprintf(text, sizeof text, "ERROR: Bad page counters(j=%d) in DVI-file '%s':%lld",
                          opcode, document->path.c_str(), static_cast<long long>(offset));
            DVI_Message(text);
            return 0;
        }
        offsets[page] = offset;
        count0[page] = DVI_Get_Signed(&source, 4);
        if (opcode == DVI_BOP)
            DVI_Skip(&source, 36);
        later_offset = offset;
        offset = DVI_Get_Signed(&source, 4);
    }
    offsets[pages] = document->postamble_offset;
    document->page_offsets = std::move(offsets);
    document->page_count0 = std::move(count0);
    document->page_count = pages;
    return 1;
}

int Load_Page_Index(DVI_Document* document, DVI_Source* source)
{
    int pages = document->page_count;
    std::vector<int64_t> offsets(pages + 1);
    std::vector<int32_t> count0(pages + 1);
    for (int page = 0; page <= pages; ++page) {
        count0[page] = DVI_Get_Signed(source, 4);
        offsets[page] = DVI_Get_Signed(source, 4);
    }
    count0.resize(pages);
    document->page_offsets = std::move(offsets);
    document->page_count0 = std::move(count0);
    return 1;
}
