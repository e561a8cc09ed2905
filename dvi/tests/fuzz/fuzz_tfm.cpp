// TFM files.
#include "dvi/tex_font.h"
#include "fuzz_input.h"

// Loads the input as a TFM file and, if that works, asks for the widths of codes 0 to 255.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Silence_DVI_Messages();
    FuzzFile file(data, size);
    TeXFont font;
    if (Load_TFM(&font, file.path()))
        for (uint32_t code = 0; code < 256; ++code)
            TeX_Font_Width(&font, code);
    return 0;
}
