// Views and their windows: attaching and detaching views, the loop over a
// buffer's views, the view's dictionary, choosing the current view, and
// what the operators ask of a view's window.
#include <initializer_list>

#include "editor/psedit_ops.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/composite.h"

namespace {

// a b c d place entries attachview -: a view of the current buffer with a
// dictionary of entries slots becomes the current view; the shell gives it
// a window in the notebook place selects and records a b c d.
int32_t attachview(const EditCall& c) {
    if (int32_t e = c.need_integers(6)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    Viewport* view = buf_attachview(b, c.integer(0));
    if (!view) return c.fail(PSE_VMerror);
    const int place = c.integer(1);
    for (int i = 0; i < 4; ++i) view->rect[i] = c.integer(5 - i);
    c.pop(6);
    PSEdit_SetCurrentView(view);
    if (PSEdit_ShellHooks().attach_window) PSEdit_ShellHooks().attach_window(view, view->rect, place);
    return 0;
}

// - detachview -: a view with a window goes with its window (closing the
// window's page detaches it); no current view afterwards.
int32_t detachview(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (!view->window || !buf_closeviewwindow(view)) buf_detachview(view);
    psedit_view = nullptr;
    return 0;
}

// proc forallviews -: forallbuffers over the current buffer's views.
int32_t forallviews(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    if (!PS_is_procedure(c.at(0))) return c.fail(PSE_typecheck);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    const PSObject procedure = c.at(0);
    c.pop(1);
    TextBuffer* kept_buffer = psedit_buffer;
    Viewport* kept_view = psedit_view;
    int32_t result = 0;
    for (Viewport* view = b->views; view;) {
        Viewport* next = view->next;
        PSEdit_SetCurrentView(view);
        int32_t status = PS_execobject(procedure, c.frame);
        if (status) {
            result = status == PSE_invalidexit ? 0 : status;
            break;
        }
        // The procedure may have detached views or killed the buffer.
        view = next && buf_isview(next) && next->buffer == b ? next : nullptr;
    }
    psedit_buffer = kept_buffer;
    psedit_view = kept_view;
    return result;
}

int32_t viewdict(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    view->dict.type_name = psedit_viewporttype;
    PS_push(PS_dictobject(&view->dict));
    return 0;
}

// view selectview -, or null selectview null: a view's dictionary (as
// viewdict gave it) makes the view and its buffer current; null leaves no
// current view and stays on the stack. A view detached since is refused
// with "nowindow".
int32_t selectview(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    const PSObject& o = c.at(0);
    if (PS_typeof(o) == PS_NULL) {
        psedit_view = nullptr;
        return 0;
    }
    if (!PS_is_dictlike(o) || o.value.dict->type_name != psedit_viewporttype) return c.fail(PSE_typecheck);
    // The dictionary header is the first member of the view record.
    auto* view = reinterpret_cast<Viewport*>(o.value.dict);
    if (!buf_isview(view)) return c.fail(PSE_nowindow);
    c.pop(1);
    PSEdit_SetCurrentView(view);
    return 0;
}

// - getwindowposition 0 0 100 100 2 true | false
int32_t getwindowposition(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (int32_t e = c.need_room(0, 6)) return c.fail(e);
    if (view->window) {
        for (int v : {0, 0, 100, 100, 2}) PS_push_int(v);
    }
    PS_push_bool(view->window != nullptr);
    return 0;
}

void show(Viewport* view, int flags) {
    if (view->window && PSEdit_ShellHooks().show_window) PSEdit_ShellHooks().show_window(view, flags);
}

// a b c d e setwindowposition -: the values are dropped; the window is
// shown with the focus.
int32_t setwindowposition(const EditCall& c) {
    if (int32_t e = c.need_integers(5)) return c.fail(e);
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    c.pop(5);
    show(view, 1);
    return 0;
}

// flags showview -
int32_t showview(const EditCall& c) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    const int flags = c.integer(0);
    c.pop(1);
    show(view, flags);
    return 0;
}

void repaint(Viewport* view) {
    if (view->window && PSEdit_ShellHooks().repaint_window) PSEdit_ShellHooks().repaint_window(view);
}

// - updateview -: the shell's update step, then the window repainted now.
int32_t updateview(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    if (PSEdit_ShellHooks().update_view) PSEdit_ShellHooks().update_view(view);
    repaint(view);
    return 0;
}

// - redrawwindow -: the whole window repainted.
int32_t redrawwindow(const EditCall& c) {
    Viewport* view = PSEdit_View();
    if (!view) return c.fail(PSE_nowindow);
    repaint(view);
    return 0;
}

// - exitserver: asks the program to end, leaves no current buffer or
// view, and raises "exitserver".
int32_t exitserver(const EditCall& c) {
    if (PSEdit_ShellHooks().exit_editor) PSEdit_ShellHooks().exit_editor();
    PSEdit_SetCurrentView(nullptr);
    return c.fail(PSE_exitserver);
}

const PSEditOp views_ops[] = {
    {"attachview", attachview},
    {"detachview", detachview},
    {"forallviews", forallviews},
    {"viewdict", viewdict},
    {"selectview", selectview},
    {"getwindowposition", getwindowposition},
    {"setwindowposition", setwindowposition},
    {"showview", showview},
    {"updateview", updateview},
    {"redrawwindow", redrawwindow},
    {"exitserver", exitserver},
};

}  // namespace

PSEditGroup PSEdit_WindowOps() { return {views_ops, static_cast<int>(sizeof views_ops / sizeof views_ops[0])}; }
