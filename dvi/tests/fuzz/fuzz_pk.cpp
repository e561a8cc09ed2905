// PK character packets, one after the other as in a PK file.
#include "dvi/pk_glyph.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Silence_DVI_Messages();
    size_t pos = 0;
    while (pos < size) {
        PK_Glyph glyph;
        size_t used = PK_Decode_Glyph(data + pos, size - pos, &glyph);
        if (used == 0)
            break;
        uint64_t next = std::max<uint64_t>(glyph.packet_end, 1);
        if (next >= size - pos)
            break;
        pos += next;
    }
    return 0;
}
