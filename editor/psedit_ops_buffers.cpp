// The buffer list and buffer files: loading, the current buffer's name,
// dictionary, flags, margin and file, saving, reloading, renaming, the
// loop over all buffers, killing, and the defaults new buffers take.
#include <string>

#include "editor/buffer_file.h"
#include "editor/psedit_ops.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/composite.h"
#include "ps/names.h"
#include "ps/safe_mode.h"

namespace {

bool on_list(const TextBuffer* buffer) {
    for (const TextBuffer* b = buf_first; b; b = b->next)
        if (b == buffer) return true;
    return false;
}

// The text of a string or name operand.
bool text_of(const PSObject& o, std::string* text) {
    if (PS_typeof(o) == PS_STRING) {
        text->assign(o.length ? o.value.string : "", o.length);
        return true;
    }
    if (PS_typeof(o) == PS_NAME) {
        size_t length;
        const char* s = PS_nametext(static_cast<int32_t>(o.value.word), &length);
        text->assign(s ? s : "", s ? length : 0);
        return true;
    }
    return false;
}

// filename loadbuffer boolean; true makes the buffer current.
int32_t loadbuffer(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    if (PS_typeof(c.at(0)) != PS_STRING) return c.fail(PSE_typecheck);
    std::string name;
    text_of(c.at(0), &name);
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    TextBuffer* b = buf_load(name.c_str());
    if (b) PSEdit_SetCurrentBuffer(b);
    c.at(0) = PS_make_bool(b != nullptr);
    return 0;
}

// Operators that only need the current buffer and push results.
template <typename Body>
int32_t with_buffer(const EditCall& c, int pushes, Body body) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(0, pushes)) return c.fail(e);
    return body(b);
}

int32_t syncbufferfileinfo(const EditCall& c) {
    return with_buffer(c, 0, [](TextBuffer* b) { return buf_stat(b), 0; });
}

int32_t bufferfileinfo(const EditCall& c) {
    return with_buffer(c, 2, [](TextBuffer* b) {
        PSEdit_pushpos(b->filetime, b->filesize);
        return 0;
    });
}

int32_t reloadbuffer(const EditCall& c) {
    return with_buffer(c, 1, [](TextBuffer* b) {
        PS_push_bool(buf_reload(b) != 0);
        return 0;
    });
}

// Saves with the twin deleted; a file read with CR LF line ends keeps
// them, a new one gets the line ends of the system: LF.
int32_t savebuffer(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = PS_SafeCheck()) return c.fail(e);
    if (int32_t e = buf_save(b, 1, 0)) return c.fail(e);
    return 0;
}

// A copy of the name: scripts keep it past killbuffer and renamebuffer,
// which free the buffer's own.
int32_t currentbuffer(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    if (PS_push_string(b->name, 1)) return c.fail(PSE_VMerror);
    return 0;
}

// name renamebuffer -; "ioerror" when another buffer has the name.
int32_t renamebuffer(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    std::string name;
    if (!text_of(c.at(0), &name)) return c.fail(PSE_typecheck);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = buf_rename(b, name.c_str())) return c.fail(e);
    c.pop(1);
    return 0;
}

int32_t bufferdict(const EditCall& c) {
    return with_buffer(c, 1, [](TextBuffer* b) {
        b->dict.type_name = psedit_buffertype;
        PS_push(PS_dictobject(&b->dict));
        return 0;
    });
}

int32_t bufferflags(const EditCall& c) {
    return with_buffer(c, 1, [](TextBuffer* b) { return PS_push_int(static_cast<int32_t>(b->flags)), 0; });
}

int32_t currentbuffermargin(const EditCall& c) {
    return with_buffer(c, 1, [](TextBuffer* b) { return PS_push_int(b->margin), 0; });
}

// value op -: stores an integer in the current buffer.
template <typename Store>
int32_t set_value(const EditCall& c, Store store) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    store(b, c.integer(0));
    c.pop(1);
    return 0;
}

int32_t setbufferflags(const EditCall& c) {
    return set_value(c, [](TextBuffer* b, int32_t v) { b->flags = static_cast<uint32_t>(v); });
}

// The margin changes without a re-wrap.
int32_t setbuffermargin(const EditCall& c) {
    return set_value(c, [](TextBuffer* b, int32_t v) { b->margin = v; });
}

// proc forallbuffers -: runs the procedure with every buffer current in
// turn. The next buffer is taken before the procedure runs, so it may
// kill the one it is given; exit ends the loop, any other error ends it
// and is returned as it came (it was raised where it arose).
int32_t forallbuffers(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    if (!PS_is_procedure(c.at(0))) return c.fail(PSE_typecheck);
    const PSObject procedure = c.at(0);
    c.pop(1);
    TextBuffer* kept_buffer = psedit_buffer;
    Viewport* kept_view = psedit_view;
    int32_t result = 0;
    for (TextBuffer* b = buf_first; b;) {
        TextBuffer* next = b->next;
        PSEdit_SetCurrentBuffer(b);
        int32_t status = PS_execobject(procedure, c.frame);
        if (status) {
            result = status == PSE_invalidexit ? 0 : status;
            break;
        }
        // The procedure may have killed buffers besides its own.
        b = next && on_list(next) ? next : nullptr;
    }
    psedit_buffer = kept_buffer;
    psedit_view = kept_view;
    return result;
}

// - killbuffer -: no current buffer or view afterwards.
int32_t killbuffer(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    buf_kill(b);
    PSEdit_SetCurrentView(nullptr);
    return 0;
}

// - currentbufferdefaults mark flags margin undosize dictsize
int32_t currentbufferdefaults(const EditCall& c) {
    if (int32_t e = c.need_room(0, 5)) return c.fail(e);
    PS_push(PS_make_mark());
    PS_push_int(static_cast<int32_t>(buf_defaults.flags));
    PS_push_int(buf_defaults.margin);
    PS_push_int(buf_defaults.undosize);
    PS_push_int(buf_defaults.dictsize);
    return 0;
}

// mark [flags [margin [undosize]]] dictsize setbufferdefaults -: read from
// the top down, the mark may come early; everything from the mark up is
// removed.
int32_t setbufferdefaults(const EditCall& c) {
    int32_t values[4];
    int given = 0;
    for (; given < 4; ++given) {
        if (given >= c.count) return c.fail(PSE_stackunderflow);
        const int t = c.type(given);
        if (t == PS_MARK) break;
        if (t != PS_INTEGER) return c.fail(PSE_typecheck);
        values[given] = c.integer(given);
    }
    int mark = c.count - 1 - given;
    while (mark >= 0 && PS_typeof(PS_ostack[mark]) != PS_MARK) --mark;
    if (mark < 0) return c.fail(PSE_unmatchedmark);
    if (given > 0) buf_defaults.dictsize = values[0];
    if (given > 1) buf_defaults.undosize = values[1] < 0 ? 0 : values[1] > 1024 ? 1024 : values[1];
    if (given > 2) buf_defaults.margin = values[2];
    if (given > 3) buf_defaults.flags = static_cast<uint32_t>(values[3]);
    PS_ocount = mark;
    return 0;
}

const PSEditOp buffer_ops[] = {
    {"loadbuffer", loadbuffer},
    {"syncbufferfileinfo", syncbufferfileinfo},
    {"bufferfileinfo", bufferfileinfo},
    {"reloadbuffer", reloadbuffer},
    {"savebuffer", savebuffer},
    {"currentbuffer", currentbuffer},
    {"renamebuffer", renamebuffer},
    {"bufferdict", bufferdict},
    {"bufferflags", bufferflags},
    {"setbufferflags", setbufferflags},
    {"currentbuffermargin", currentbuffermargin},
    {"setbuffermargin", setbuffermargin},
    {"forallbuffers", forallbuffers},
    {"killbuffer", killbuffer},
    {"currentbufferdefaults", currentbufferdefaults},
    {"setbufferdefaults", setbufferdefaults},
};

}  // namespace

PSEditGroup PSEdit_BufferOps() { return {buffer_ops, static_cast<int>(sizeof buffer_ops / sizeof buffer_ops[0])}; }
