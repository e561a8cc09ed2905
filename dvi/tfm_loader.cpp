// Widths, checksum and design size from a TFM file (the published TeX font
// metric format: twelve 16-bit lengths, then header, char_info and width
// words).
#include "dvi/dvi_message.h"
#include "dvi/file_bytes.h"
#include "dvi/tex_font.h"

namespace {

struct TFMLengths {
    int lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np;
};

bool tfm_fail(const std::string& text)
{
    DVI_Message(text);
    return false;
}

// The font is not touched until every check has passed: the widths are gathered in a separate row
// and moved in at the end, so a bad file leaves the font as it was.
bool parse_tfm(TeXFont* font, const std::vector<uint8_t>& bytes, const std::string& path)
{
    ByteReader in{bytes.data(), bytes.size()};
    TFMLengths n;
    int* fields[] = {&n.lf, &n.lh, &n.bc, &n.ec, &n.nw, &n.nh,
                     &n.nd, &n.ni, &n.nl, &n.nk, &n.ne, &n.np};
    // The pointers stand in file order, which is what assigns each 16-bit value to its field.
    for (int* field : fields)
        *field = static_cast<int>(in.unsigned_n(2));
    if (in.overrun)
        return tfm_fail("ERROR: TFM file is truncated: " + path);
    // A font with no characters has bc = ec + 1.
    if (n.bc > n.ec + 1 || n.ec > 255 || n.lh < 2 || n.nw < 1)
        return tfm_fail("ERROR: Bad character range or table sizes in TFM-file: " + path);
    int char_count = n.ec - n.bc + 1;
    // Lengths are counted in 4-byte words, and the 6 is the twelve 16-bit lengths themselves.
    if (n.lf != 6 + n.lh + char_count + n.nw + n.nh + n.nd + n.ni + n.nl + n.nk + n.ne + n.np)
        return tfm_fail("ERROR: Mismatch sum of lengths in TFM-file: " + path);
    if (static_cast<size_t>(n.lf) * 4 > bytes.size())
        return tfm_fail("ERROR: TFM file is truncated: " + path);

    uint32_t checksum = in.unsigned_n(4);
    // TFM numbers carry 20 fraction bits and dividing by 16 leaves 16: a 10pt design size goes
    // from 10485760 to 655360.
    int32_t design_size = in.signed_n(4) / 16;
    // Two header words have been read already, hence the lower limit of 2 on lh above.
    in.skip(static_cast<size_t>(n.lh - 2) * 4);

    std::array<int, 256> width_index{};
    for (int code = n.bc; code <= n.ec; ++code) {
        // The first byte of each 4-byte char_info entry is the width index. Index 0 means that the
        // character does not exist, so the loop over the widths starts at 1.
        width_index[code] = static_cast<int>(in.unsigned_n(1));
        in.skip(3);
    }
    if (in.unsigned_n(4) != 0)
        return tfm_fail("ERROR: Bad .tfm file, not null length in first width entry" + path);
    auto row = std::make_unique<TeXFontRow>();
    for (int i = 1; i < n.nw; ++i) {
        int32_t fix = in.signed_n(4);
        int32_t w = fix / 16;
        for (int code = n.bc; code <= n.ec; ++code)
            if (width_index[code] == i) {
                // A width too small for the coarser unit becomes 1 rather than 0: a fix of 15
                // gives w = 0 and is stored as 1, while fix_widths keeps the 15.
                row->widths[code] = w == 0 ? 1 : w;
                row->fix_widths[code] = fix;
            }
    }
    if (in.overrun)
        return tfm_fail("ERROR: TFM file is truncated: " + path);
    font->checksum = checksum;
    font->design_size = design_size;
    font->rows = {};
    font->rows[0] = std::move(row);
    return true;
}

}  // namespace

int Load_TFM(TeXFont* font, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Read_File_Bytes(path, &bytes)) {
        DVI_Message("ERROR: Can't open TFM file: " + path);
        return 0;
    }
    DVI_Message("Loading TFM file: " + path);
    return parse_tfm(font, bytes, path) ? 1 : 0;
}
