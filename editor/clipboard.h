// Clipboard transfer: a buffer region goes to the system clipboard as
// 16-bit text and clipboard text is pasted into a buffer. Buffers hold
// bytes; how bytes and 16-bit codes convert is chosen by a mode word and
// a 256-entry table for each direction, which the scripts set.
//
// The system clipboard itself is reached through a ClipboardAccess record
// that the program installs (clipboard_wx.h for the wx programs). Without
// one there is no clipboard: nothing is copied, the status is "none" and
// a paste inserts nothing.
#pragma once

#include <cstdint>
#include <string>

struct TextBuffer;

// Transfer modes, entry 256 of each table.
enum : uint16_t {
    CLIP_MODE_UTF8 = 2,   // buffer bytes are UTF-8
    CLIP_MODE_TABLE = 3,  // bytes map through the table
};

// Entry b of the copy table is the clipboard code of byte b; entry 256 is
// the copy mode. The paste table maps bytes the same way for pasting (a
// code goes back to the last byte whose entry holds it); entry 256 is the
// paste mode. Modes 0 and 1 mean the table and are replaced by 3 at the
// first copy or paste. Entry 257 is spare.
extern uint16_t clipboard_copytable[258];
extern uint16_t clipboard_pastetable[258];
// The start values: entries 0..255 the identity (bytes are Latin-1),
// mode 0.
void Clipboard_ResetTables();

// The system clipboard. open gives 1, or 0 when another program holds it
// locked; every other call comes between a successful open and close.
struct ClipboardAccess {
    int (*open)();
    void (*close)();
    int (*has_image)();
    int (*has_text)();
    // 1 and the text as 16-bit units, 0 when it could not be taken.
    int (*get_text)(std::u16string* text);
    // 1 when the clipboard took the text.
    int (*put_text)(const std::u16string& text);
};
// The access to use from now on; none removes it. The record must outlive
// its use.
void Clipboard_SetAccess(const ClipboardAccess* access);

// The 16-bit text a region copies as: each line's bytes through the copy
// mode, a hard line end between two lines as CR LF and a soft one as a
// blank, nothing after the region's end. 0 (text empty) when the region
// is empty or the copy mode is not one the editor knows; the positions
// are normalised first, and a copy mode of 0 or 1 becomes 3.
int Clipboard_RegionText(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                         std::u16string* text);

// 1 when the clipboard received the region's text; 0 for an empty region,
// an unknown copy mode or a clipboard that could not be opened (after the
// "Clipboard Locked" box).
int ScrCopyToClipboard(TextBuffer* buffer, int line1, int column1, int line2, int column2);

// 2 when the clipboard holds an image, else 1 when it holds text, else 0;
// 0 also for a locked clipboard (after the box).
int ScrClipboardStatus();

// Inserts the clipboard's text at (line, column), typed: line ends and
// TAB expansion as for typing. The position after the pasted text, or
// the given one when nothing was pasted (a locked clipboard pastes
// nothing, silently). Returns 0 or the insertion's error.
int ScrPasteClipboard(TextBuffer* buffer, int line, int column, int* out_line, short* out_column);

// A read-only stream of the interpreter over a memory block of length
// bytes that must outlive it; a zero byte ends the data early. 0 and the
// slot, or "limitcheck" when the file table has no free slot.
int32_t HugeString_Open(const void* block, int32_t length, int* index);

// Inserts 16-bit text of byte_length bytes (ended early by a 0 unit)
// through the paste mode: UTF-8 in mode 2, else back through the paste
// table, codes without a byte becoming '?'. Returns what the insertion
// returns.
int buf_insertwide(TextBuffer* buffer, int line, int column, const uint16_t* text, int byte_length,
                   int* out_line, short* out_column);
