// Win32 dialog templates, the binary layouts (DLGTEMPLATE and
// DLGTEMPLATEEX with their item records) in which the prologs describe
// their dialogs, dialog bars and toolbars. The bytes come from a script,
// so every field is checked against the length before it is read: a short
// or garbled template is refused with a reason, never read past its end.
//
// Layout (little-endian; strings are NUL-terminated UTF-16):
//   header:   [extended: dlgVer=1, signature=0xFFFF, helpID] style exStyle
//             (standard: style exStyle) cDlgItems x y cx cy
//             menu, window class (0 | 0xFFFF ordinal | string), title,
//             [DS_SETFONT: pointsize, (extended: weight italic charset),
//             typeface unless pointsize is 0x7FFF]
//   item:     at the next 4-byte boundary from the template's start;
//             [extended: helpID exStyle style] (standard: style exStyle)
//             x y cx cy, id (extended 32 bits, standard 16 bits),
//             class (0xFFFF atom | string), title (0xFFFF ordinal | string),
//             creation data (a 16-bit byte count and that many bytes)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Window and dialog style bits the shell looks at.
namespace dlg_style {
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t DS_SETFONT = 0x40u;
constexpr uint32_t DS_LOCALEDIT = 0x20u;
constexpr uint32_t DS_CENTER = 0x800u;
// Buttons (style & 15).
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3,
                   BS_RADIOBUTTON = 4, BS_3STATE = 5, BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_USERBUTTON = 8,
                   BS_AUTORADIOBUTTON = 9, BS_OWNERDRAW = 11;
// Statics (style & 15).
constexpr uint32_t SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3, SS_LEFTNOWORDWRAP = 12;
// Edit fields.
constexpr uint32_t ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_PASSWORD = 0x20,
                   ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000;
// Combo and list boxes.
constexpr uint32_t CBS_DROPDOWNLIST = 3, CBS_SORT = 0x100, LBS_SORT = 0x2;
}  // namespace dlg_style

// A template's units: x steps are a quarter of the average width of these
// 52 letters in the dialog's font, y steps an eighth of their height.
constexpr char DLG_UNIT_ALPHABET[] = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM";

struct DlgTemplateHeader {
    bool extended = false;
    uint32_t help_id = 0;
    uint32_t ex_style = 0;
    uint32_t style = 0;
    uint16_t item_count = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string title;
    bool has_font = false;
    uint16_t point_size = 0;
    std::u16string typeface;
};

struct DlgTemplateItem {
    uint32_t help_id = 0;
    uint32_t ex_style = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    // The template's id; the standard form's 0xFFFF reads as -1.
    int32_t id = 0;
    // A built-in class given by an atom reads as its name; an atom that
    // names none leaves the class empty with unknown_atom set.
    std::u16string class_name;
    bool unknown_atom = false;
    // A title given as an ordinal reads as an empty text.
    std::u16string title;
    // Where the item's style word lies in the template, so that a copy can
    // be changed in place.
    size_t style_offset = 0;
};

struct DlgTemplate {
    DlgTemplateHeader header;
    std::vector<DlgTemplateItem> items;
    // Where the header's style word lies in the template.
    size_t style_offset = 0;
};

// Reads the whole template; false with the reason in *error when a field
// or an item lies beyond size bytes.
bool DlgTemplate_Parse(const uint8_t* bytes, size_t size, DlgTemplate* out, std::string* error);

// The style word of the template's header, 0 when the header is short.
uint32_t DlgTemplate_Style(const uint8_t* bytes, size_t size);
// Changes the header's style word in place (nothing when short).
void DlgTemplate_SetStyle(uint8_t* bytes, size_t size, uint32_t style);

// UTF-16 to UTF-8, unpaired surrogates as U+FFFD.
std::string DlgTemplate_Utf8(const std::u16string& text);
