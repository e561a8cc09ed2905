// VF files. Every font the VF file names is the fuzzed file again, as VF
// and as TFM: self-references, cycles and deep chains all come from one
// input.
#include "dvi/tex_font.h"
#include "fuzz_input.h"

namespace {

std::string same_file(const char* kind, const std::string&, void* path)
{
    return std::string(kind) == "ovf" ? std::string() : *static_cast<std::string*>(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Silence_DVI_Messages();
    FuzzFile file(data, size);
    std::string path = file.path();
    DVI_Set_Font_Locator(same_file, &path);
    TeXFont* font = Find_DVI_Font("fuzzed");
    for (uint32_t code = 0; code < 65536; code += 97)
        TeX_Font_Packet(font, code);
    DVI_Set_Font_Locator(nullptr, nullptr);
    DVI_Font_Pool_Clear();
    return 0;
}
