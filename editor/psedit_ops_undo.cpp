// Undo and redo of the current buffer.
#include "editor/psedit_ops.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "ps/names.h"

namespace {

int32_t groupundo(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    buf_groupundo(b);
    return 0;
}

// - undo pos true | false (and redo alike)
int32_t replay(const EditCall& c, int (*step)(TextBuffer*, int*, short*)) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(0, 3)) return c.fail(e);
    int line;
    short column;
    const int done = step(b, &line, &column);
    if (done) PSEdit_pushpos(line, column);
    PS_push_bool(done != 0);
    return 0;
}

int32_t undo(const EditCall& c) { return replay(c, buf_undo); }
int32_t redo(const EditCall& c) { return replay(c, buf_redo); }

// - undostatus length pos1 pos2 kind true | false: the newest record of
// the open group, or of the newest closed group when the open one is empty.
int32_t undostatus(const EditCall& c) {
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (int32_t e = c.need_room(0, 7)) return c.fail(e);
    const UndoRecord* r = b->undogroup;
    if (!r && b->undoring) r = b->undoring[b->undoindex];
    if (!r) {
        PS_push_bool(false);
        return 0;
    }
    const char* kind = r->kind == UNDO_INSERTED ? "Insert" : r->kind == UNDO_DELETED ? "Delete" : "Unknown";
    PS_push_int(r->length);
    PSEdit_pushpos(r->line, r->column);
    PSEdit_pushpos(r->endline, r->endcolumn);
    PS_push(PS_make_name(PS_intern(kind, 1), false));
    PS_push_bool(true);
    return 0;
}

const PSEditOp undo_ops[] = {
    {"groupundo", groupundo},
    {"undo", undo},
    {"redo", redo},
    {"undostatus", undostatus},
};

}  // namespace

PSEditGroup PSEdit_UndoOps() { return {undo_ops, static_cast<int>(sizeof undo_ops / sizeof undo_ops[0])}; }
