/*
 * Converts text both ways between interpreter string objects and wxString, and hands messages with
 * a toolkit suffix to the shell. The object's type picks the encoding in both directions. Writing
 * fills the object's own storage and stops before a character that would not fit whole, so the
 * count returned can be smaller than the buffer.
 */
#include "shell/gui/gui_text.h"

#include <algorithm>
#include <cstring>

#include "shell/shell_post.h"

wxString Gui_TextOf(const PSObject& text, size_t limit) {
    wxString out;
    if (PS_typeof(text) == PS_STRING) {
        out = wxString::FromUTF8(text.value.string, text.length);
        // Bytes that are not UTF-8 are taken one for one (Latin-1), so a
        // label never disappears.
        if (out.empty() && text.length > 0) out = wxString(text.value.string, wxConvISO8859_1, text.length);
    } else if (PS_typeof(text) == PS_UNICODESTRING) {
        const uint16_t* units = text.value.unicode;
        for (uint32_t i = 0; i < text.length; ++i) {
            uint32_t c = units[i];
            // A surrogate pair is joined into one character and uses up two units: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            out += wxUniChar(c);
        }
    }
    if (out.length() > limit) out.Truncate(limit);
    return out;
}

size_t Gui_Utf8Fit(const char* utf8, size_t length, size_t room) {
    // Steps back while the first byte left out is a continuation byte. Three bytes 'a', C3, A9
    // with room 2 start at n = 2, find A9 there and end at 1. When everything fits, n equals
    // length and utf8[n] is not read.
    size_t n = std::min(length, room);
    while (n > 0 && n < length && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    return n;
}

uint32_t Gui_CopyInto(const wxString& text, const PSObject& buffer) {
    if (PS_typeof(buffer) == PS_STRING) {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        const auto n = static_cast<uint32_t>(Gui_Utf8Fit(utf8.data(), utf8.length(), buffer.length));
        std::memcpy(buffer.value.string, utf8.data(), n);
        return n;
    }
    uint32_t n = 0;
    for (wxUniChar c : text) {
        const uint32_t code = c.GetValue();
        if (code >= 0x10000) {
            // Both halves or neither: with one unit left the copy ends here.
            if (n + 2 > buffer.length) break;
            buffer.value.unicode[n++] = static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10));
            buffer.value.unicode[n++] = static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            if (n + 1 > buffer.length) break;
            buffer.value.unicode[n++] = static_cast<uint16_t>(code);
        }
    }
    return n;
}

// The temporary UTF-8 buffer lives only until the call returns.
void Gui_Post(const char* text, const wxString& suffix, int kind) { Shell_Post(text, suffix.utf8_str().data(), kind); }
