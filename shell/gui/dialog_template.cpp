/*
 * Decodes a binary dialog template into a header and a list of items, and reads or patches the
 * header's style word in the raw bytes. One Reader passes through the header and then the items.
 * After its first failure reads give zero and move no further, so the functions for header and
 * item run on without checks and the parser asks for the outcome between items.
 */
#include "shell/gui/dialog_template.h"

namespace {

constexpr uint16_t MARK = 0xFFFF;

// Reads little-endian fields from the template; the first field that does
// not fit stops every later read and names where it happened.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t pos() const { return pos_; }

    uint16_t word(const char* what) {
        if (!need(2, what)) return 0;
        // The low byte comes first: 0x34 0x12 reads as 0x1234.
        const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t dword(const char* what) {
        // The low half is read in a statement of its own because the operands of | have no fixed
        // order of evaluation, and each word() call moves the position.
        const uint32_t low = word(what);
        return low | static_cast<uint32_t>(word(what)) << 16;
    }
    uint8_t byte(const char* what) {
        if (!need(1, what)) return 0;
        return bytes_[pos_++];
    }
    // A NUL-terminated UTF-16 string; the terminator must be there.
    std::u16string string(const char* what) {
        std::u16string text;
        for (;;) {
            const uint16_t unit = word(what);
            // A failed read also returns 0, so a text cut off by the end comes back in part; only
            // ok() tells it from a terminated one.
            if (!ok() || unit == 0) return text;
            text.push_back(static_cast<char16_t>(unit));
        }
    }
    // 0 (none), 0xFFFF and a 16-bit ordinal, or a string; the ordinal is
    // returned through *ordinal and the text is then empty.
    std::u16string string_or_ordinal(const char* what, uint16_t* ordinal, bool* is_ordinal) {
        *is_ordinal = false;
        // peek() does no bounds check, so two bytes must be known to be there first.
        if (!need(2, what)) return {};
        if (peek() == MARK) {
            pos_ += 2;
            *ordinal = word(what);
            *is_ordinal = true;
            return {};
        }
        // A leading 0 needs no case of its own: it is taken as the terminator of an empty string.
        return string(what);
    }
    void skip(size_t n, const char* what) {
        if (need(n, what)) pos_ += n;
    }
    // The next 4-byte boundary from the template's start; running into the
    // end there is fine (the last item may end unpadded).
    void align() {
        // Rounds up to a multiple of four: 5 becomes 8, while 8 stays 8. The cap keeps the
        // position within size_.
        const size_t next = (pos_ + 3) & ~static_cast<size_t>(3);
        pos_ = next < size_ ? next : size_;
    }

private:
    uint16_t peek() const { return static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8); }
    bool need(size_t n, const char* what) {
        if (!ok()) return false;
        // Compared by subtraction so that a large n cannot wrap the sum; testing n first keeps
        // size_ - n from wrapping as well. With 10 bytes and position 8, two bytes fit (8 <= 8)
        // and three do not (8 <= 7).
        if (n <= size_ && pos_ <= size_ - n) return true;
        error_ = std::string("template ends inside ") + what + " at byte " + std::to_string(pos_) + " of " +
                 std::to_string(size_);
        return false;
    }

    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
    // Doubles as the failure flag: reads go on only while it is empty, which also keeps the first
    // reason from being overwritten.
    std::string error_;
};

// The classes that Win32 names by atom: 0x80..0x85, also written 0..5.
const char16_t* atom_class(uint16_t atom) {
    static const char16_t* const names[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
    // Both ranges lead to the same names: 0x82 and 2 give "Static".
    if (atom >= 0x80 && atom <= 0x85) return names[atom - 0x80];
    if (atom <= 5) return names[atom];
    return nullptr;
}

// A standard template has its style in these four bytes, so a style of 0xFFFF0001 would be taken
// for the extended form.
bool is_extended(const uint8_t* bytes, size_t size) {
    return size >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
}

// The 12 bytes are the version and signature, the help id and the extended style, four each. It
// must agree with the order in read_header().
size_t style_offset(const uint8_t* bytes, size_t size) { return is_extended(bytes, size) ? 12 : 0; }

// Expects h.extended to be set already, since it decides the order of the fields.
void read_header(Reader& r, DlgTemplate* t) {
    DlgTemplateHeader& h = t->header;
    if (h.extended) {
        r.skip(4, "the version and signature");
        h.help_id = r.dword("the help id");
        h.ex_style = r.dword("the extended style");
        t->style_offset = r.pos();
        h.style = r.dword("the style");
    } else {
        t->style_offset = r.pos();
        h.style = r.dword("the style");
        h.ex_style = r.dword("the extended style");
    }
    h.item_count = r.word("the item count");
    // The cast gives the word its sign back: 0xFFFE becomes -2.
    h.x = static_cast<int16_t>(r.word("the position"));
    h.y = static_cast<int16_t>(r.word("the position"));
    h.cx = static_cast<int16_t>(r.word("the size"));
    h.cy = static_cast<int16_t>(r.word("the size"));
    uint16_t ordinal = 0;
    bool is_ordinal = false;
    // Menu and window class are read only to get past them, as their length varies; the values are
    // dropped.
    r.string_or_ordinal("the menu", &ordinal, &is_ordinal);
    r.string_or_ordinal("the window class", &ordinal, &is_ordinal);
    h.title = r.string("the title");
    if (h.style & dlg_style::DS_SETFONT) {
        h.has_font = true;
        h.point_size = r.word("the font size");
        // With this size no further font fields follow; reading them would eat into the first
        // item. The typeface then stays empty.
        if (h.point_size != 0x7FFF) {
            if (h.extended) {
                r.word("the font weight");
                r.byte("the italic flag");
                r.byte("the character set");
            }
            h.typeface = r.string("the typeface");
        }
    }
}

void read_item(Reader& r, bool extended, DlgTemplateItem* item) {
    if (extended) {
        item->help_id = r.dword("an item's help id");
        item->ex_style = r.dword("an item's extended style");
        item->style_offset = r.pos();
        item->style = r.dword("an item's style");
    } else {
        item->style_offset = r.pos();
        item->style = r.dword("an item's style");
        item->ex_style = r.dword("an item's extended style");
    }
    item->x = static_cast<int16_t>(r.word("an item's position"));
    item->y = static_cast<int16_t>(r.word("an item's position"));
    item->cx = static_cast<int16_t>(r.word("an item's size"));
    item->cy = static_cast<int16_t>(r.word("an item's size"));
    if (extended) {
        item->id = static_cast<int32_t>(r.dword("an item's id"));
    } else {
        const uint16_t id = r.word("an item's id");
        // Widened to match the extended form, where 0xFFFFFFFF becomes -1 by the cast; other ids
        // stay positive, so 0xFFFE is 65534.
        item->id = id == MARK ? -1 : id;
    }
    uint16_t atom = 0;
    bool is_atom = false;
    item->class_name = r.string_or_ordinal("an item's class", &atom, &is_atom);
    if (is_atom) {
        const char16_t* name = atom_class(atom);
        item->unknown_atom = name == nullptr;
        if (name) item->class_name = name;
    }
    uint16_t ordinal = 0;
    bool is_ordinal = false;
    item->title = r.string_or_ordinal("an item's title", &ordinal, &is_ordinal);
    const uint16_t data = r.word("an item's creation data");
    // The count covers only the bytes after it; the padding up to the next item is left to
    // align().
    if (data) r.skip(data, "an item's creation data");
}

}  // namespace

// The output is cleared first. On failure it keeps the header fields and the complete items read
// so far, so only a true result makes it a whole template. Null bytes count as an empty template
// and fail at the style.
bool DlgTemplate_Parse(const uint8_t* bytes, size_t size, DlgTemplate* out, std::string* error) {
    *out = DlgTemplate{};
    if (!bytes) size = 0;
    Reader r(bytes, size);
    out->header.extended = is_extended(bytes, size);
    read_header(r, out);
    // Items are only read while the bytes last, so a made-up count cannot
    // reserve memory beyond what the template could describe.
    for (uint16_t i = 0; r.ok() && i < out->header.item_count; ++i) {
        // Needed before the first item too, because the header ends in strings of varying length.
        r.align();
        DlgTemplateItem item;
        read_item(r, out->header.extended, &item);
        // An item cut off by the end is not added.
        if (r.ok()) out->items.push_back(std::move(item));
    }
    if (r.ok()) return true;
    if (error) *error = r.error();
    return false;
}

uint32_t DlgTemplate_Style(const uint8_t* bytes, size_t size) {
    const size_t at = style_offset(bytes, size);
    // The header must reach past the style word: 4 bytes in the standard form, 16 in the extended
    // one.
    if (!bytes || size < at + 4) return 0;
    // The top byte is made unsigned before the shift, since it can reach the sign bit of an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void DlgTemplate_SetStyle(uint8_t* bytes, size_t size, uint32_t style) {
    const size_t at = style_offset(bytes, size);
    if (!bytes || size < at + 4) return;
    // Lowest byte first: 0x80C80040 is stored as 40 00 C8 80.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(style >> (8 * i));
}

std::string DlgTemplate_Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high and a low surrogate join into one code point, and ++i uses up the second: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // The size of the code point picks one to four bytes, six bits in each byte after the
        // first: U+00E9 becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
