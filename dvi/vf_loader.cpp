// Virtual fonts (the published VF format; OVF files have the same layout
// with character codes beyond 255): widths, local fonts and the DVI
// packets that draw each character.
#include <cstdio>

#include "dvi/dvi_message.h"
#include "dvi/file_bytes.h"
#include "dvi/tex_font.h"

namespace {

constexpr int VF_PRE = 247;
constexpr int VF_ID = 202;
// Opcodes below this one are short packets, and the opcode itself is the packet's length.
constexpr int VF_LONG_CHAR = 242;
constexpr int VF_FNT_DEF1 = 243;
constexpr int VF_FNT_DEF4 = 246;
constexpr int VF_POST = 248;
// The highest code that the font's table of 256-character rows can hold.
constexpr uint32_t VF_MAX_CODE = TEX_FONT_ROWS * 256 - 1;

// How many VF files are being read inside each other right now.
int vf_loading_depth = 0;

// The state of one load, passed to each reading step. The reader only borrows the bytes, which
// Load_VF keeps alive until parsing is over.
struct VFLoad {
    TeXFont* font;
    const std::string& path;
    ByteReader in;
    std::string error;
    bool reported_rows = false;
};

bool vf_fail(VFLoad& load, const char* reason)
{
    // The first reason is kept, as it lies closest to the cause.
    if (load.error.empty())
        load.error = reason;
    return false;
}

TeXFont* local_font_named(const std::string& name)
{
    TeXFont* font = DVI_Font_Pool_Find(name);
    // A font whose VF file is open further up (the font itself, or a cycle
    // through other virtual fonts) would make its packets draw themselves:
    // take its TFM face. So does a chain of virtual fonts deeper than the
    // limit, which keeps this recursion bounded.
    if (font->loading || (!font->metrics_loaded && vf_loading_depth >= VF_NESTING_LIMIT))
        return TFM_Face_Of(font);
    if (!font->metrics_loaded)
        Load_Font_Metrics(font);
    return font;
}

// Reads one local font definition and resolves its font at once, which may load another font's
// metrics before this file is finished.
bool read_font_def(VFLoad& load, int opcode)
{
    ByteReader& in = load.in;
    // The opcode gives the size of the font number: 243 means one byte, 246 means four.
    uint32_t number = in.unsigned_n(opcode - VF_FNT_DEF1 + 1);
    in.skip(4);                                  // checksum
    int32_t fix_scale = in.signed_n(4);
    int32_t scale = fix_scale / 16;
    in.skip(4);                                  // design size
    int a = static_cast<int>(in.unsigned_n(1));
    int l = static_cast<int>(in.unsigned_n(1));
    if (in.overrun)
        return vf_fail(load, "missing postamble");
    // The number indexes local_fonts below, so it has to be checked first.
    if (number >= VF_LOCAL_FONTS)
        return vf_fail(load, "Font number out of range");
    if (a + l > 31)
        return vf_fail(load, "! Too long font name");
    // The name is taken straight from memory, not through the reader, so its length must be
    // checked against the remaining bytes beforehand.
    if (in.remaining() < static_cast<size_t>(a + l))
        return vf_fail(load, "missing postamble");
    std::string name(reinterpret_cast<const char*>(in.data + in.pos), a + l);
    in.skip(a + l);
    load.font->local_fonts[number].scale = scale;
    load.font->local_fonts[number].fix_scale = fix_scale;
    load.font->local_fonts[number].font = local_font_named(name);
    return true;
}

// Rows are created when a code first needs them. Code 0x1234 lives in row 0x12 at position 0x34.
TeXFontRow* row_for(VFLoad& load, uint32_t code)
{
    auto& rows = load.font->rows;
    if (code > 255 && !load.reported_rows) {
        DVI_Message("Unicode font " + load.path);
        load.reported_rows = true;
    }
    auto& row = rows[code >> 8];
    if (!row)
        row = std::make_unique<TeXFontRow>();
    return row.get();
}

// Reads one character packet. For opcode 5, the short form, that is a one-byte code, a three-byte
// width and 5 bytes of DVI commands; the long form spells out length, code and width in four bytes
// each.
bool read_packet(VFLoad& load, int opcode)
{
    ByteReader& in = load.in;
    uint32_t length, code;
    int32_t tfm_width;
    if (opcode == VF_LONG_CHAR) {
        int32_t signed_length = in.signed_n(4);
        // Tested while still signed, since the conversion below would turn a negative length into
        // a huge one.
        if (signed_length < 0)
            return vf_fail(load, "negative length packet");
        length = static_cast<uint32_t>(signed_length);
        code = in.unsigned_n(4);
        tfm_width = in.signed_n(4);
    } else {
        length = static_cast<uint32_t>(opcode);
        code = in.unsigned_n(1);
        tfm_width = static_cast<int32_t>(in.unsigned_n(3));
    }
    if (in.overrun || in.remaining() < length)
        return vf_fail(load, "missing postamble");
    const uint8_t* commands = in.data + in.pos;
    // The commands are passed over before the code is checked, so a character out of range is
    // skipped with a warning and the reader already stands at the next opcode.
    in.skip(length);
    if (code > VF_MAX_CODE) {
        char text[96];
        std::snprintf(text, sizeof text, "WARNING: VF character code %u out of range, skipped in: ",
                      code);
        DVI_Message(text + load.path);
        return true;
    }
    TeXFontRow* row = row_for(load, code);
    int32_t width = tfm_width / 16;
    // As with TFM widths, a width that scales to 0 is stored as 1, while fix_widths keeps the
    // value read.
    row->widths[code & 255] = width == 0 ? 1 : width;
    row->fix_widths[code & 255] = tfm_width;
    // Copied, because the file's bytes are gone once Load_VF returns.
    row->packets[code & 255].assign(commands, commands + length);
    row->has_packet[code & 255] = true;
    return true;
}

// Reads the preamble, then font definitions, then packets up to the postamble. The order is
// enforced by in_packets: after the first packet a font definition is an error, and a postamble
// before any packet is one too.
bool parse_vf(VFLoad& load)
{
    ByteReader& in = load.in;
    if (in.unsigned_n(1) != VF_PRE)
        return vf_fail(load, "expected pre");
    if (in.unsigned_n(1) != VF_ID)
        return vf_fail(load, "wrong id byte");
    in.skip(in.unsigned_n(1));                   // comment
    load.font->checksum = in.unsigned_n(4);
    load.font->design_size = in.signed_n(4) / 16;
    // Row 0 exists from the start, even if the characters all have codes above 255.
    load.font->rows[0] = std::make_unique<TeXFontRow>();
    bool in_packets = false;
    for (;;) {
        // Running out of bytes is a failure, because only the postamble opcode ends the loop
        // successfully.
        if (in.remaining() == 0)
            return vf_fail(load, "missing postamble");
        int opcode = static_cast<int>(in.unsigned_n(1));
        if (!in_packets && opcode >= VF_FNT_DEF1 && opcode <= VF_FNT_DEF4) {
            if (!read_font_def(load, opcode))
                return false;
            continue;
        }
        if (opcode <= VF_LONG_CHAR) {
            in_packets = true;
            if (!read_packet(load, opcode))
                return false;
            continue;
        }
        if (in_packets && opcode == VF_POST)
            return true;
        return vf_fail(load, in_packets ? "missing postamble" : "unexpected command in preamble");
    }
}

}  // namespace

int Load_VF(TeXFont* font, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Read_File_Bytes(path, &bytes)) {
        DVI_Message("ERROR: Can't open VF file: " + path);
        return 0;
    }
    DVI_Message("Loading VF file: " + path);
    VFLoad load{font, path, ByteReader{bytes.data(), bytes.size()}, {}};
    // Both marks cover the whole parse, for local_font_named to detect a font that refers back to
    // itself and chains that nest too deeply. parse_vf reports errors by returning, so the lines
    // after it undo the marks on failure as well.
    font->loading = true;
    ++vf_loading_depth;
    bool ok = parse_vf(load);
    --vf_loading_depth;
    font->loading = false;
    if (!ok) {
        DVI_Message("ERROR in VF file: " + load.error);
        // Drops whatever was read before the error, so no half-filled character table or local
        // font stays in use.
        font->rows = {};
        font->local_fonts = {};
        font->is_virtual = false;
        return 0;
    }
    font->is_virtual = true;
    return 1;
}
