// Writes small DVI files byte by byte, so each test states exactly the
// structure it needs (and can damage it on purpose).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The default scale and design size are both 655360, ten times 65536 scaled points, so a font
// given only a number and a name stands at its design size of 10pt.
struct DviFontDefSpec {
    int number;
    std::string name;
    uint32_t checksum = 0x12345678;
    int32_t scale = 655360;
    int32_t design = 655360;
};

// Commands are appended to `bytes` in call order with no check that they form a valid file. Only
// bop and compact_bop update `last_bop` and `pages`, which postamble later writes out; a page
// start made with op or put leaves both unchanged.
class DviBuilder {
public:
    std::vector<unsigned char> bytes;
    // Stays -1 until the first page, whose back pointer is therefore -1 and ends the backward
    // chain of pages.
    int64_t last_bop = -1;
    int pages = 0;
    uint32_t num = 25400000, den = 473628672;
    int32_t mag = 1000;

    // Writes the low n bytes, highest first, so put(655360, 4) gives 00 0A 00 00. n must be 1 to
    // 4; higher bytes of the value are dropped silently.
    void put(uint32_t value, int n)
    {
        for (int shift = 8 * (n - 1); shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    int64_t size() const { return static_cast<int64_t>(bytes.size()); }

    // Takes 15 bytes plus the comment, so with the default text the next command starts at offset
    // 23. The comment's length must fit one byte.
    DviBuilder& preamble(const std::string& comment = " made-up")
    {
        put(247, 1);
        put(2, 1);
        put(num, 4);
        put(den, 4);
        put(static_cast<uint32_t>(mag), 4);
        put(static_cast<uint32_t>(comment.size()), 1);
        bytes.insert(bytes.end(), comment.begin(), comment.end());
        return *this;
    }
    DviBuilder& bop(int32_t count0, int32_t count1 = 0)
    {
        // Taken before the opcode is written, because the next page's back pointer must name the
        // opcode itself.
        int64_t here = size();
        put(139, 1);
        put(static_cast<uint32_t>(count0), 4);
        put(static_cast<uint32_t>(count1), 4);
        for (int i = 2; i < 10; ++i)
            put(0, 4);
        put(static_cast<uint32_t>(last_bop), 4);
        last_bop = here;
        ++pages;
        return *this;
    }
    // Joins the same backward chain as bop, but stores a single count and takes 9 bytes instead of
    // 45.
    DviBuilder& compact_bop(int32_t count0)
    {
        int64_t here = size();
        put(254, 1);
        put(static_cast<uint32_t>(count0), 4);
        put(static_cast<uint32_t>(last_bop), 4);
        last_bop = here;
        ++pages;
        return *this;
    }
    // The opcode follows the width of the length field, 239 for one byte up to 242 for four. Text
    // too long for the field is still written whole: 300 bytes with a one-byte field announce only
    // 44.
    DviBuilder& special(const std::string& text, int length_bytes = 1)
    {
        put(239 + length_bytes - 1, 1);
        put(static_cast<uint32_t>(text.size()), length_bytes);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    DviBuilder& font_def(const DviFontDefSpec& font)
    {
        put(243, 1);
        put(static_cast<uint32_t>(font.number), 1);
        put(font.checksum, 4);
        put(static_cast<uint32_t>(font.scale), 4);
        put(static_cast<uint32_t>(font.design), 4);
        put(0, 1);
        put(static_cast<uint32_t>(font.name.size()), 1);
        bytes.insert(bytes.end(), font.name.begin(), font.name.end());
        return *this;
    }
    DviBuilder& op(int opcode)
    {
        put(static_cast<uint32_t>(opcode), 1);
        return *this;
    }
    DviBuilder& eop() { return op(140); }

    // A page with a font selection and a few characters.
    DviBuilder& simple_page(int32_t count0)
    {
        bop(count0);
        op(171);  // fnt_num_0
        op('A').op('B');
        return eop();
    }

    // A whole one-page file: font 0 named `font` defined and selected,
    // then the body's bytes.
    static std::vector<unsigned char> one_page(const DviBuilder& body, const std::string& font)
    {
        DviBuilder b;
        b.preamble();
        b.bop(1);
        b.font_def({0, font});
        b.op(171);
        // Only the body's bytes are taken over, not its `last_bop` or `pages`, so the body must
        // not start pages of its own.
        b.bytes.insert(b.bytes.end(), body.bytes.begin(), body.bytes.end());
        b.eop();
        b.postamble({{0, font}});
        return b.bytes;
    }

    // post, the font definitions, global specials, post_post, the id byte
    // and `fill` bytes of 223. Returns the postamble's offset.
    int64_t postamble(const std::vector<DviFontDefSpec>& fonts = {},
                      const std::vector<std::string>& global_specials = {}, int fill = 4,
                      int id = 2, int page_count = -1)
    {
        int64_t post = size();
        put(248, 1);
        put(static_cast<uint32_t>(last_bop), 4);
        put(num, 4);
        put(den, 4);
        put(static_cast<uint32_t>(mag), 4);
        put(1000000, 4);
        put(2000000, 4);
        put(10, 2);
        // A page_count of zero or more replaces the real count, so a test can make the postamble
        // disagree with the pages.
        put(static_cast<uint32_t>(page_count < 0 ? pages : page_count), 2);
        for (const auto& font : fonts)
            font_def(font);
        for (const auto& text : global_specials)
            special(text, text.size() < 256 ? 1 : 4);
        put(249, 1);
        put(static_cast<uint32_t>(post), 4);
        put(static_cast<uint32_t>(id), 1);
        for (int i = 0; i < fill; ++i)
            put(223, 1);
        return post;
    }
};
