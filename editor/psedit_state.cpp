#include "editor/psedit_call.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"

TextBuffer* psedit_buffer = nullptr;
Viewport* psedit_view = nullptr;
int32_t psedit_buffertype = 0;
int32_t psedit_viewporttype = 0;

namespace {

PSEditShellHooks shell_hooks;
PSEditDisplayHooks display_hooks;

}  // namespace

void PSEdit_SetCurrentView(Viewport* view) {
    psedit_view = view;
    psedit_buffer = view ? view->buffer : nullptr;
}

void PSEdit_SetCurrentBuffer(TextBuffer* buffer) {
    psedit_buffer = buffer;
    psedit_view = nullptr;
}

void PSEdit_SetShellHooks(const PSEditShellHooks& hooks) { shell_hooks = hooks; }
const PSEditShellHooks& PSEdit_ShellHooks() { return shell_hooks; }
void PSEdit_SetDisplayHooks(const PSEditDisplayHooks& hooks) { display_hooks = hooks; }
const PSEditDisplayHooks& PSEdit_DisplayHooks() { return display_hooks; }

// The engine link, a closing window or a reload may kill a buffer or
// detach a view behind the family's back; a stale pointer then reads as
// none instead of freed memory. The buffer list is short, so the walk is
// cheap next to any operator's work.
TextBuffer* PSEdit_Buffer() {
    if (!buf_islive(psedit_buffer)) psedit_buffer = nullptr;
    return psedit_buffer;
}

Viewport* PSEdit_View() {
    // View records are pooled, never freed, so reading a detached one is safe.
    if (psedit_view && !buf_isview(psedit_view)) psedit_view = nullptr;
    return psedit_view;
}

int32_t EditCall::need_integers(int n) const {
    if (count < n) return PSE_stackunderflow;
    for (int i = 0; i < n; ++i)
        if (type(i) != PS_INTEGER) return PSE_typecheck;
    return 0;
}

int32_t EditCall::need_room(int pops, int n) const {
    return count - pops + n > PS_OSTACK_SIZE ? PSE_stackoverflow : 0;
}
