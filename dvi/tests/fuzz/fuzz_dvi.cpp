// DVI data from disk and from an engine buffer: prescan, every page walked,
// every special read again, and the export.
#include "dvi/dvi_export.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/tex_font.h"
#include "fuzz_input.h"

namespace {

// Runs the same bytes through the DVI code twice: as a file that is prescanned and walked page by
// page, and as an engine buffer that is exported to /dev/null. FuzzEngine plays the engine for the
// second run; get casts the DVIBUF pointer back to the object, so buffer must stay the first
// member. The pool is emptied at the end so that fonts do not carry over to the next input.
struct FuzzEngine {
    DVIBUF buffer{};
    const uint8_t* data = nullptr;
    static int get(DVIBUF* buffer, int32_t offset, const uint8_t** start)
    {
        auto* self = reinterpret_cast<FuzzEngine*>(buffer);
        if (offset < 0 || offset >= self->buffer.total_bytes)
            return 0;
        *start = self->data + offset;
        // Hands out at most 13 bytes per call, so longer commands are split across calls; offset
        // 20 of 25 gives 5.
        return std::min(13, self->buffer.total_bytes - offset);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Silence_DVI_Messages();
    FuzzFile file(data, size);
    if (file.fd() < 0)
        return 0;
    DVI_Document document;
    document.path = file.path();
    if (DVI_Prescan(&document, file.fd())) {
        DVI_PageWalk walk;
        char text[256];
        walk.on_special = [&](int64_t offset, const std::string&) {
            DVI_Read_Special(&document, offset, text, sizeof text);
        };
        walk.on_font_def = [&](int opcode, DVI_Source* source) {
            // The difference is the size of the font number in bytes: fnt_def1 is 243 and gives 1.
            DVI_Define_Font(&document, source, opcode - 242);
        };
        for (int page = 0; page < document.page_count; ++page) {
            DVI_Source source;
            DVI_Source_Open_File(&source, file.fd(), document.page_offsets[page]);
            std::string error;
            DVI_Walk_Page(&source, walk, &error);
        }
    }
    FuzzEngine engine;
    engine.data = data;
    engine.buffer.total_bytes = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    DVI_EngineLink link{&engine.buffer, FuzzEngine::get, nullptr};
    DVI_Document engine_document;
    engine_document.engine = &link;
    Export_DVI(&engine_document, "/dev/null");
    DVI_Font_Pool_Clear();
    return 0;
}
