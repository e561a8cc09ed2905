// DVI data from disk drawn page by page through a draw target that does
// nothing, and walked with every scan type.
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_page.h"
#include "dvi/dvi_reader.h"
#include "dvi/tex_font.h"
#include "fuzz_input.h"

// Draws every page of the input once per scan type, with a target that discards the output, so
// that the page code runs without a display. Both prescans have to succeed first, because the
// loops rely on the page count and offsets in the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Silence_DVI_Messages();
    FuzzFile file(data, size);
    if (file.fd() < 0)
        return 0;
    DVI_Document document;
    document.path = file.path();
    if (DVI_Prescan(&document, file.fd()) && DVI_Prescan_Colors(&document, file.fd())) {
        DVI_DrawTarget nothing;
        for (int scan = DVI_SCAN_RENDER; scan <= DVI_SCAN_UNICODE; ++scan) {
            for (int page = 0; page < document.page_count; ++page) {
                DVI_Source source;
                DVI_Source_Open_File(&source, file.fd(), document.page_offsets[page]);
                // Source and state are new for each page, so a damaged page cannot pass its
                // position or registers on to the next.
                DVI_PageState state;
                state.document = &document;
                state.source = &source;
                state.target = &nothing;
                state.scan = scan;
                state.page = page;
                DVI_Page(&state);
            }
        }
    }
    DVI_Font_Pool_Clear();
    return 0;
}
