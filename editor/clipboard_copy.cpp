// Copying a buffer region to the clipboard, and the state shared with the
// paste: the two mapping tables and the installed clipboard access.
#include "editor/buf_alloc.h"
#include "editor/clipboard.h"
#include "editor/line_body.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"

// Entries 0 to 255 give the 16-bit unit each buffer byte is copied as; entry 256 holds the copy
// mode.
uint16_t clipboard_copytable[258];
// Laid out the same way, but the paste inverts it, looking up the byte whose entry equals a given
// unit.
uint16_t clipboard_pastetable[258];

// Only the pointer is kept, so the object must outlive its use. While it is null, copying and the
// status query return 0.
const ClipboardAccess* clipboard_access = nullptr;

// Makes both tables the identity. The mode 0 left in entry 256 is turned into CLIP_MODE_TABLE by a
// later copy or paste.
void Clipboard_ResetTables() {
    for (int i = 0; i < 256; ++i) clipboard_copytable[i] = clipboard_pastetable[i] = static_cast<uint16_t>(i);
    clipboard_copytable[256] = clipboard_copytable[257] = 0;
    clipboard_pastetable[256] = clipboard_pastetable[257] = 0;
}

void Clipboard_SetAccess(const ClipboardAccess* access) { clipboard_access = access; }

namespace {

// The tables hold their start values before any family's init runs, so a
// program that copies without the editor's family copies Latin-1.
const struct TablesAtStart {
    TablesAtStart() { Clipboard_ResetTables(); }
} tables_at_start;

}  // namespace

namespace {

// Splits a code above 0xFFFF into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D
// and 0xDE00.
void append_code(std::u16string* text, uint32_t code) {
    if (code < 0x10000) {
        text->push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        text->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        text->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// Decodes UTF-8; a byte that does not begin a well-formed sequence, and
// an overlong or surrogate form, becomes U+FFFD and the decoding goes on
// with the next byte.
void append_utf8(std::u16string* text, const unsigned char* bytes, int length) {
    for (int i = 0; i < length;) {
        unsigned char b = bytes[i];
        // The number of continuation bytes the lead byte calls for, or -1 for bytes that cannot
        // lead: 0x80 to 0xC1 and 0xF5 upward.
        int trail = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        uint32_t code = trail == 0 ? b : trail == 1 ? b & 0x1F : trail == 2 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the range fails here, before the loop could read past
        // it.
        bool ok = trail >= 0 && i + trail < length;
        for (int k = 1; ok && k <= trail; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) ok = false;
            else code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (ok && trail >= 2) {
            // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate 0xD800; both are
            // refused. Two-byte overlongs never get this far, as 0xC0 and 0xC1 cannot lead.
            const uint32_t smallest = trail == 2 ? 0x800 : 0x10000;
            ok = code >= smallest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (!ok) {
            text->push_back(u'\uFFFD');
            // Skipping one byte rather than the whole sequence keeps valid text that follows: E2
            // 82 41 gives two U+FFFD and then 'A'.
            ++i;
            continue;
        }
        append_code(text, code);
        i += trail + 1;
    }
}

void append_clipboard_bytes(std::u16string* text, const unsigned char* bytes, int length, int mode) {
    if (mode == CLIP_MODE_UTF8) {
        append_utf8(text, bytes, length);
        return;
    }
    for (int i = 0; i < length; ++i) text->push_back(static_cast<char16_t>(clipboard_copytable[bytes[i]]));
}

}  // namespace

// Returns 1 when there is text. Positions in the wrong order are not swapped but give 0, as an
// empty region does.
int Clipboard_RegionText(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                         std::u16string* text) {
    text->clear();
    buf_normalise(buffer, &line1, &column1);
    buf_normalise(buffer, &line2, &column2);
    if (line2 < line1 || (line2 == line1 && column2 <= column1)) return 0;
    uint16_t& mode = clipboard_copytable[256];
    if (mode == 0 || mode == 1) mode = CLIP_MODE_TABLE;
    if (mode != CLIP_MODE_UTF8 && mode != CLIP_MODE_TABLE) return 0;
    // An end position of (line count, 0) stops on the count instead of the break below, so the
    // last line's end is copied too.
    for (int line = line1; line <= line2 && line < buffer->lines; ++line) {
        const LineBody* body = buf_line(buffer, line);
        const int from = line == line1 ? column1 : 0;
        const int to = line == line2 ? column2 : body->length;
        append_clipboard_bytes(text, reinterpret_cast<const unsigned char*>(LineBody_text(body)) + from, to - from, mode);
        if (line == line2) break;
        if (body->soft) text->push_back(u' ');
        else text->append(u"\r\n");
    }
    return text->empty() ? 0 : 1;
}

namespace {

void locked_box() {
    buf_messagebox("Clipboard Locked by another application.\n Try again later.", "Scrivla - Copy Tool - Error", 0,
                   1);
}

}  // namespace

// The text is built before the clipboard is opened, so an empty region leaves the clipboard alone.
int ScrCopyToClipboard(TextBuffer* buffer, int line1, int column1, int line2, int column2) {
    std::u16string text;
    if (!Clipboard_RegionText(buffer, line1, column1, line2, column2, &text)) return 0;
    if (!clipboard_access) return 0;
    if (!clipboard_access->open()) {
        locked_box();
        return 0;
    }
    int done = clipboard_access->put_text(text);
    clipboard_access->close();
    return done ? 1 : 0;
}

int ScrClipboardStatus() {
    if (!clipboard_access) return 0;
    if (!clipboard_access->open()) {
        locked_box();
        return 0;
    }
    // An image takes precedence when the clipboard offers both.
    int status = clipboard_access->has_image() ? 2 : clipboard_access->has_text() ? 1 : 0;
    clipboard_access->close();
    return status;
}
