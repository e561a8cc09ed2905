// Font definitions (fnt_def1..4: number, checksum, scale, design size,
// area and name lengths, name) of the postamble and of the pages.
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_reader.h"
#include "dvi/tex_font.h"

namespace {

// A postamble's font names are at most this long; inside a page the first
// 64 characters are kept.
constexpr int POSTAMBLE_NAME_LIMIT = 63;
constexpr int PAGE_NAME_LIMIT = 64;

void trace_definition(const DVI_FontDef& def, const char* prefix)
{
    if (!(DVI_Trace & DVI_TRACE_FONTS))
        return;
    char text[160];
    // The design size of the font's own metrics, which is what a scale is
    // measured against when the font is drawn.
    long design = def.font && def.font->metrics_loaded ? def.font->design_size : def.design_size;
    std::snprintf(text, sizeof text, "%d: %s scaled %ld/%ld\n", def.number, def.name.c_str(),
                  static_cast<long>(def.scale), design);
    DVI_Message(std::string(prefix) + text);
}

// name_length counts area and name together; -1 means the input ended before both lengths were
// read.
struct RawFontDef {
    DVI_FontDef def;
    int name_length = 0;
};

// Everything before the name bytes.
RawFontDef read_head(DVI_Source* source, int number_bytes)
{
    RawFontDef raw;
    raw.def.number = static_cast<int32_t>(DVI_Get_Unsigned(source, number_bytes));
    raw.def.checksum = DVI_Get_Unsigned(source, 4);
    raw.def.scale = DVI_Get_Signed(source, 4);
    raw.def.design_size = DVI_Get_Signed(source, 4);
    int a = DVI_Get_Byte(source);
    int l = DVI_Get_Byte(source);
    raw.name_length = (a < 0 || l < 0) ? -1 : a + l;
    return raw;
}

// Returns what could be read, which is shorter than length when the input ends; a negative length
// gives an empty name.
std::string read_name(DVI_Source* source, int length)
{
    std::string name;
    for (int i = 0; i < length; ++i) {
        int byte = DVI_Get_Byte(source);
        if (byte < 0)
            break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

}  // namespace

// Reads definitions until another opcode turns up and returns that opcode, already consumed, for
// the caller to judge. A name over the limit or an early end gives -1, and the definitions read so
// far stay in the list.
int Read_Font_Defs(DVI_Document* document, DVI_Source* source)
{
    document->font_defs.clear();
    for (;;) {
        int opcode = DVI_Get_Byte(source);
        if (opcode < DVI_FNT_DEF1 || opcode > DVI_FNT_DEF4)
            return opcode;
        RawFontDef raw = read_head(source, opcode - DVI_FNT_DEF1 + 1);
        if (raw.name_length > POSTAMBLE_NAME_LIMIT) {
            DVI_Message("ERROR: Too long font name");
            return -1;
        }
        raw.def.name = read_name(source, raw.name_length);
        // A name_length of -1 gets past the limit test and reads no name, so this check has to
        // reject it.
        if (source->at_end) {
            DVI_Message("ERROR: DVI file ends inside a font definition of the postamble");
            return -1;
        }
        raw.def.font = Find_DVI_Font(raw.def.name);
        trace_definition(raw.def, "DVI define font: ");
        // The newest goes to the front, so a search from there meets the latest definition of a
        // number first.
        document->font_defs.insert(document->font_defs.begin(), std::move(raw.def));
    }
}

// A page may define a number again: the existing entry is then updated and moved to the front,
// otherwise a new one is added. A definition cut off before its name lengths changes nothing.
void DVI_Define_Font(DVI_Document* document, DVI_Source* source, int n)
{
    RawFontDef raw = read_head(source, n);
    if (raw.name_length < 0)
        return;
    int kept = std::min(raw.name_length, PAGE_NAME_LIMIT);
    std::string name = read_name(source, kept);
    if (raw.name_length > kept) {
        // Without this the rest of the name would be read as commands: of 70 characters, 64 are
        // kept and 6 skipped.
        DVI_Skip(source, raw.name_length - kept);
        DVI_Message("WARNING: TeX font name was truncated to " + name);
    }
    auto& defs = document->font_defs;
    for (auto it = defs.begin(); it != defs.end(); ++it) {
        if (it->number != raw.def.number)
            continue;
        // The entry is moved out before erase, which invalidates `it`; the return below leaves the
        // loop before it is used again.
        DVI_FontDef def = std::move(*it);
        defs.erase(it);
        def.scale = raw.def.scale;
        def.checksum = raw.def.checksum;
        def.design_size = raw.def.design_size;
        // The same name, whatever its case, keeps the font found earlier and saves a lookup; the
        // new scale applies either way.
        if (strcasecmp(def.name.c_str(), name.c_str()) != 0) {
            DVI_Message("WARNING: Reassign font: " + name);
            def.name = name;
            def.font = Find_DVI_Font(name);
        }
        defs.insert(defs.begin(), std::move(def));
        return;
    }
    raw.def.name = name;
    raw.def.font = Find_DVI_Font(name);
    trace_definition(raw.def, "DVI define font: ");
    defs.insert(defs.begin(), std::move(raw.def));
}
