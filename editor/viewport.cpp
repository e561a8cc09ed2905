// View records, their pool, and attaching them to buffers.
#include "editor/viewport.h"

#include <cstring>

#include "editor/buf_alloc.h"
#include "editor/text_buffer.h"
#include "ps/message.h"

namespace {

// Detached records are kept and reused; the script may still hold a view
// dictionary, so a record is never given back to the allocator.
Viewport* view_pool = nullptr;

// Until the shell installs hooks, closing reports 0 and buf_redrawlines still shifts scroll
// origins but repaints nothing.
ViewWindowHooks window_hooks = {nullptr, nullptr};

}  // namespace

void buf_SetViewWindowHooks(const ViewWindowHooks& hooks) { window_hooks = hooks; }

int buf_closeviewwindow(Viewport* view) {
    return window_hooks.close_window ? window_hooks.close_window(view) : 0;
}

Viewport* buf_attachview(TextBuffer* buffer, int entries) {
    Viewport* view = view_pool;
    if (view) {
        // The pool head must advance before the clearing below, which wipes next along with the
        // old cursor, origin and window.
        view_pool = view->next;
        std::memset(view, 0, sizeof *view);
    } else {
        view = static_cast<Viewport*>(buf_alloc(sizeof(Viewport), "Viewport Structure"));
        if (!view) return nullptr;
    }
    if (entries > 0) {
        view->dictbody =
            static_cast<PSDictEntry*>(buf_alloc(entries * sizeof(PSDictEntry), "Dictionary"));
    }
    view->dict.entries = view->dictbody;
    // Without an entry block, because entries is 0 or memory ran out, the view is still attached
    // and its dictionary has room for nothing.
    view->dict.maxlength = view->dictbody ? entries : 0;
    view->dict.save_level = 128;
    view->buffer = buffer;
    view->next = buffer->views;
    buffer->views = view;
    return view;
}

// A pooled record has no buffer, so a detached view answers 0 without a list walk.
int buf_isview(const Viewport* view) {
    if (!view || !view->buffer) return 0;
    for (const Viewport* v = view->buffer->views; v; v = v->next)
        if (v == view) return 1;
    return 0;
}

int buf_detachview(Viewport* view) {
    TextBuffer* buffer = view->buffer;
    if (!buffer) return 1;
    // p points at the link itself, so the first view and a later one are unlinked the same way.
    Viewport** p = &buffer->views;
    while (*p && *p != view) p = &(*p)->next;
    if (!*p) return 2;
    *p = view->next;
    // The script may still hold this dictionary, so it is emptied before its entry block is freed.
    view->dict.length = view->dict.maxlength = 0;
    if (view->dict.entries != view->dictbody)
        PS_Message("ERROR: VIEW Dictionary body has been reallocated ...", nullptr);
    buf_free(view->dictbody);
    view->dictbody = nullptr;
    view->dict.entries = nullptr;
    view->buffer = nullptr;
    // next now becomes the pool link, which is why the buffer's list had to be mended first.
    view->next = view_pool;
    view_pool = view;
    return 0;
}

void buf_redrawlines(TextBuffer* buffer, int first, int last, int lines_added) {
    for (Viewport* v = buffer->views; v; v = v->next) {
        if (v->origin.line > last) {
            // Keep showing the same text.
            v->origin.line += lines_added;
            if (v->origin.line < 0) v->origin.line = 0;
            continue;
        }
        if (first >= v->origin.line + v->rows) continue;
        if (!window_hooks.repaint || !v->window) continue;
        if (lines_added == 0 && last - first < 4096) {
            int from = first > v->origin.line ? first : v->origin.line;
            int to = last < v->origin.line + v->rows - 1 ? last : v->origin.line + v->rows - 1;
            window_hooks.repaint(v, from - v->origin.line, to - from + 1);
        } else {
            window_hooks.repaint(v, 0, 0);
        }
    }
}
