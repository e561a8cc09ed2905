// Editing and transfer on the current buffer: insertion of text, bytes,
// files and the clipboard, deletion, and copying a region to a file or to
// the clipboard. The operators that change text refuse a read-only buffer
// with "protectedbuffer".
#include <cerrno>
#include <string>

#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/editing.h"
#include "editor/psedit_ops.h"
#include "editor/stream_io.h"
#include "editor/text_buffer.h"
#include "platform/derived_write.h"
#include "ps/names.h"
#include "ps/safe_mode.h"
#include "ps/stream.h"

namespace {

std::string string_text(const PSObject& s) { return s.length ? std::string(s.value.string, s.length) : std::string(); }

// The current buffer when it may be changed, else the error.
int32_t writable(TextBuffer** buffer) {
    *buffer = PSEdit_Buffer();
    if (!*buffer) return PSE_nobuffer;
    if ((*buffer)->flags & BUF_READONLY) return PSE_protectedbuffer;
    return 0;
}

// pos text insert pos'; text is a string, an integer (its low byte) or a
// file read to its end. Inserted as typed text.
int32_t insert(const EditCall& c) {
    if (c.count < 3) return c.fail(PSE_stackunderflow);
    const PSObject& text = c.at(0);
    const int t = PS_typeof(text);
    if ((t != PS_STRING && t != PS_INTEGER && t != PS_FILE) || c.type(1) != PS_INTEGER || c.type(2) != PS_INTEGER)
        return c.fail(PSE_typecheck);
    TextBuffer* b;
    if (int32_t e = writable(&b)) return c.fail(e);
    int line = c.integer(2);
    short column = static_cast<short>(c.integer(1));
    int32_t error = 0;
    if (t == PS_STRING) {
        if (text.length > 0)
            error = buf_inserttext(b, line, column, text.value.string, static_cast<int>(text.length), &line, &column,
                                   BUF_INSERT_TYPED);
    } else if (t == PS_INTEGER) {
        char byte = static_cast<char>(text.value.integer & 0xFF);
        error = buf_inserttext(b, line, column, &byte, 1, &line, &column, BUF_INSERT_TYPED);
    } else {
        PSStream* stream;
        if (int32_t e = PS_streamof(text, &stream)) return c.fail(e);
        error = buf_insertex(b, line, column, buf_streamsource(stream), BUF_INSERT_TYPED, &line, &column);
    }
    if (error) return c.fail(error);
    c.pop(3);
    PSEdit_pushpos(line, column);
    return 0;
}

// pos1 pos2 delete -
int32_t remove(const EditCall& c) {
    if (int32_t e = c.need_integers(4)) return c.fail(e);
    TextBuffer* b;
    if (int32_t e = writable(&b)) return c.fail(e);
    int error = 0;
    buf_delete(b, c.integer(3), c.integer(2), c.integer(1), c.integer(0), &error);
    if (error) return c.fail(error);
    c.pop(4);
    return 0;
}

// pos filename insertfile pos'
int32_t insertfile(const EditCall& c) {
    if (c.count < 3) return c.fail(PSE_stackunderflow);
    if (!PSEdit_IsString(c.at(0)) || c.type(1) != PS_INTEGER || c.type(2) != PS_INTEGER) return c.fail(PSE_typecheck);
    TextBuffer* b;
    if (int32_t e = writable(&b)) return c.fail(e);
    int line = c.integer(2);
    short column = static_cast<short>(c.integer(1));
    if (int32_t e = buf_insertfile(b, line, column, string_text(c.at(0)).c_str(), &line, &column)) return c.fail(e);
    c.pop(3);
    PSEdit_pushpos(line, column);
    return 0;
}

ByteSink string_sink(std::string* bytes) {
    return {[](void* context, const unsigned char* data, int count) {
                static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data),
                                                           static_cast<size_t>(count));
                return count;
            },
            bytes};
}

// A named file is made anew beside its name and renamed over it: the names
// a prolog writes come from the document (the .aux beside its source), and
// a link of that name in its folder is refused rather than written
// through.
int32_t write_named_file(const std::string& path, const std::string& bytes) {
    if (pellix::platform::derived_write_file(path, bytes, ".scrivla-"))
        return 0;
    return errno == ELOOP || errno == EINVAL || errno == EACCES || errno == EPERM ? PSE_invalidfileaccess
                                                                                  : PSE_ioerror;
}

// pos1 pos2 file copytofile count, or pos1 pos2 filename copytofile count:
// the region with LF line ends, into an open file or a file written anew.
int32_t copytofile(const EditCall& c) {
    if (c.count < 5) return c.fail(PSE_stackunderflow);
    const PSObject& target = c.at(0);
    const int t = PS_typeof(target);
    if (t != PS_FILE && t != PS_STRING) return c.fail(PSE_typecheck);
    for (int depth = 1; depth <= 4; ++depth)
        if (c.type(depth) != PS_INTEGER) return c.fail(PSE_typecheck);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    const int line1 = c.integer(4), column1 = c.integer(3), line2 = c.integer(2), column2 = c.integer(1);
    int64_t written;
    if (t == PS_FILE) {
        PSStream* stream;
        if (int32_t e = PS_streamof(target, &stream)) return c.fail(e);
        if (stream->flags & PS_STREAM_NOWRITE) return c.fail(PSE_invalidaccess);
        written = buf_writeregion(b, line1, column1, line2, column2, buf_streamsink(stream), 0);
    } else {
        const std::string path = string_text(target);
        if (int32_t e = PS_SafeWriteCheck(path.c_str())) return c.fail(e);
        std::string bytes;
        written = buf_writeregion(b, line1, column1, line2, column2, string_sink(&bytes), 0);
        if (int32_t e = write_named_file(path, bytes)) return c.fail(e);
    }
    c.pop(5);
    PS_push_int(static_cast<int32_t>(written));
    return 0;
}

// pos1 pos2 copytoclipboard -
int32_t copytoclipboard(const EditCall& c) {
    if (int32_t e = c.need_integers(4)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    ScrCopyToClipboard(b, c.integer(3), c.integer(2), c.integer(1), c.integer(0));
    c.pop(4);
    return 0;
}

// pos insertclipboard pos'
int32_t insertclipboard(const EditCall& c) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    TextBuffer* b;
    if (int32_t e = writable(&b)) return c.fail(e);
    int line;
    short column;
    if (int32_t e = ScrPasteClipboard(b, c.integer(1), c.integer(0), &line, &column)) return c.fail(e);
    c.pop(2);
    PSEdit_pushpos(line, column);
    return 0;
}

// - clipboardstatus /T | /I | /N
int32_t clipboardstatus(const EditCall& c) {
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    static const char* const names[] = {"N", "T", "I"};
    PS_push(PS_make_name(PS_intern(names[ScrClipboardStatus()], 1), false));
    return 0;
}

PSObject table_object(uint16_t* table) {
    PSObject o = PS_make(PS_UNICODESTRING, 258);
    o.value.unicode = table;
    return o;
}

// - clipboardmappings pastetable copytable
int32_t clipboardmappings(const EditCall& c) {
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    PS_push(table_object(clipboard_pastetable));
    PS_push(table_object(clipboard_copytable));
    return 0;
}

const PSEditOp edit_ops[] = {
    {"insert", insert},
    {"delete", remove},
    {"insertfile", insertfile},
    {"copytofile", copytofile},
    {"copytoclipboard", copytoclipboard},
    {"insertclipboard", insertclipboard},
    {"clipboardstatus", clipboardstatus},
    {"clipboardmappings", clipboardmappings},
};

}  // namespace

PSEditGroup PSEdit_EditOps() { return {edit_ops, static_cast<int>(sizeof edit_ops / sizeof edit_ops[0])}; }
