// Pasting clipboard text into a buffer: the 16-bit text is read through a
// stream of the interpreter whose refill procedure decodes it into bytes,
// so the insertion sees an ordinary byte stream (line ends, TAB expansion
// and wrapping all happen there).
#include <cstring>
#include <string>

#include "editor/clipboard.h"
#include "editor/editing.h"
#include "editor/stream_io.h"
#include "ps/errors.h"
#include "ps/stream.h"
#include "ps/vm.h"

extern const ClipboardAccess* clipboard_access;

namespace {

// A memory stream's state: state[0] the block, state[1] its length in
// bytes, state[2] the offset of the next unread byte. The paste decoder
// adds state[3], the paste mode, and state[4], its reverse table.
const unsigned char* block_of(PSStream* s) { return reinterpret_cast<const unsigned char*>(s->state[0]); }

// Copies the next bytes of the block into the slot's buffer; a zero byte
// ends the data.
int huge_refill(PSStream* s) {
    const unsigned char* block = block_of(s);
    intptr_t offset = s->state[2], length = s->state[1];
    int n = 0;
    while (n < PS_STREAM_BUFFER && offset < length && block[offset] != 0) s->buffer[n++] = block[offset++];
    if (offset < length && block[offset] == 0) offset = length;
    s->state[2] = offset;
    s->start = s->cur = s->buffer;
    s->end = s->buffer + n;
    s->position_base += n;
    if (n == 0) s->end_of_data = 1;
    return n;
}

int huge_close(PSStream*) { return 0; }

// The reverse of the paste table: every code goes to '?' unless some byte
// maps to it, and a later byte wins when two bytes map to the same code.
const unsigned char* reverse_table() {
    static unsigned char reverse[65536];
    std::memset(reverse, '?', sizeof reverse);
    for (int i = 0; i < 256; ++i) reverse[clipboard_pastetable[i]] = static_cast<unsigned char>(i);
    return reverse;
}

// Decodes 16-bit units into bytes until the buffer is full, the block
// ends or a unit 0 comes. In UTF-8 mode every unit is encoded on its own,
// surrogate halves included, as they come.
int paste_refill(PSStream* s) {
    const unsigned char* block = block_of(s);
    intptr_t offset = s->state[2], length = s->state[1];
    const bool utf8 = s->state[3] == CLIP_MODE_UTF8;
    const auto* reverse = reinterpret_cast<const unsigned char*>(s->state[4]);
    int n = 0;
    while (n <= PS_STREAM_BUFFER - 3 && offset + 1 < length) {
        uint16_t u;
        std::memcpy(&u, block + offset, 2);
        if (u == 0) {
            offset = length;
            break;
        }
        offset += 2;
        if (!utf8) {
            s->buffer[n++] = reverse[u];
        } else if (u < 0x80) {
            s->buffer[n++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            s->buffer[n++] = static_cast<unsigned char>(0xC0 | (u >> 6));
            s->buffer[n++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
            s->buffer[n++] = static_cast<unsigned char>(0xE0 | (u >> 12));
            s->buffer[n++] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            s->buffer[n++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    s->state[2] = offset;
    s->start = s->cur = s->buffer;
    s->end = s->buffer + n;
    s->position_base += n;
    if (n == 0) s->end_of_data = 1;
    return n;
}

}  // namespace

int32_t HugeString_Open(const void* block, int32_t length, int* index) {
    int slot = PS_newfile("HugeString");
    if (slot < 0) return PSE_limitcheck;
    PSStream& s = PS_FileTable[slot];
    s.level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s.flags = PS_STREAM_NOWRITE;
    s.name = const_cast<char*>("HugeStringFile");
    s.state[0] = reinterpret_cast<intptr_t>(block);
    s.state[1] = length > 0 ? length : 0;
    s.state[2] = 0;
    s.refill = huge_refill;
    s.close = huge_close;
    s.start = s.cur = s.end = s.buffer;
    s.position_base = 0;
    *index = slot;
    return 0;
}

int buf_insertwide(TextBuffer* buffer, int line, int column, const uint16_t* text, int byte_length,
                   int* out_line, short* out_column) {
    int index;
    if (int32_t error = HugeString_Open(text, byte_length, &index)) return error;
    PSStream* s = PS_fileptr(index);
    s->state[3] = clipboard_pastetable[256];
    s->state[4] = s->state[3] == CLIP_MODE_UTF8 ? 0 : reinterpret_cast<intptr_t>(reverse_table());
    s->refill = paste_refill;
    int result = buf_insertex(buffer, line, column, buf_streamsource(s), BUF_INSERT_TYPED, out_line, out_column);
    PS_closefile(index);
    return result;
}

int ScrPasteClipboard(TextBuffer* buffer, int line, int column, int* out_line, short* out_column) {
    *out_line = line;
    *out_column = static_cast<short>(column);
    if (!clipboard_access || !clipboard_access->open()) return 0;
    int result = 0;
    std::u16string text;
    if (clipboard_access->has_text() && clipboard_access->get_text(&text) && !text.empty()) {
        uint16_t& mode = clipboard_pastetable[256];
        if (mode == 0 || mode == 1) mode = CLIP_MODE_TABLE;
        result = buf_insertwide(buffer, line, column, reinterpret_cast<const uint16_t*>(text.data()),
                                static_cast<int>(text.size() * 2), out_line, out_column);
    }
    clipboard_access->close();
    return result;
}
