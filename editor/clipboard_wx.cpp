#include "editor/clipboard_wx.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace {

int open() { return wxTheClipboard->Open() ? 1 : 0; }
void close() { wxTheClipboard->Close(); }
int has_image() { return wxTheClipboard->IsSupported(wxDF_BITMAP); }
int has_text() { return wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT); }

// wxString holds code points; the editor's clipboard text is 16-bit units.
int get_text(std::u16string* text) {
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return 0;
    text->clear();
    for (wxUniChar ch : data.GetText()) {
        uint32_t code = ch.GetValue();
        if (code < 0x10000) {
            text->push_back(static_cast<char16_t>(code));
        } else {
            code -= 0x10000;
            text->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
    }
    return 1;
}

// Surrogate pairs join into one code point; a lone half has none and
// becomes U+FFFD, since the system clipboard carries UTF-8.
int put_text(const std::u16string& text) {
    wxString s;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        s << wxUniChar(u);
    }
    return wxTheClipboard->SetData(new wxTextDataObject(s)) ? 1 : 0;
}

const ClipboardAccess wx_access = {open, close, has_image, has_text, get_text, put_text};

}  // namespace

const ClipboardAccess* Clipboard_WxAccess() { return &wx_access; }
