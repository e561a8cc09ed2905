// TeX structure scans over the current buffer: enclosing groups and their
// balance, tabular rows and preambles, arguments and control
// sequences, and the blank that keeps a control word apart from letters.
#include <string>

#include "editor/psedit_ops.h"
#include "editor/tex_commands.h"
#include "editor/tex_groups.h"
#include "editor/tex_tabular.h"
#include "ps/composite.h"
#include "ps/vm.h"

namespace {

TeXPos tex_pos_at(const EditCall& c, int depth) { return TeXPos{c.integer(depth + 1), c.integer(depth)}; }

void push(const TeXPos& p) { PSEdit_pushpos(p.line, p.col); }

// Checks four integers under the operands above them and the buffer.
int32_t region_operands(const EditCall& c, int above, TextBuffer** buffer) {
    if (c.count < 4 + above) return PSE_stackunderflow;
    for (int depth = above; depth < above + 4; ++depth)
        if (c.type(depth) != PS_INTEGER) return PSE_typecheck;
    *buffer = PSEdit_Buffer();
    return *buffer ? 0 : PSE_nobuffer;
}

// pos1 pos2 searchTeXgroup pos1' pos2' code
int32_t searchTeXgroup(const EditCall& c) {
    TextBuffer* b;
    if (int32_t e = region_operands(c, 0, &b)) return c.fail(e);
    if (int32_t e = c.need_room(4, 5)) return c.fail(e);
    TeXPos start = tex_pos_at(c, 2), end = tex_pos_at(c, 0);
    int code = Scan_TeXGroup(b, &start, &end);
    c.pop(4);
    push(start);
    push(end);
    PS_push_int(code);
    return 0;
}

// pos1 pos2 checkTeXgroups depth
int32_t checkTeXgroups(const EditCall& c) {
    TextBuffer* b;
    if (int32_t e = region_operands(c, 0, &b)) return c.fail(e);
    int depth = Check_TeXGroups(b, c.integer(3), c.integer(2), c.integer(1), c.integer(0));
    c.pop(4);
    PS_push_int(depth);
    return 0;
}

// pos1 pos2 proc scanLaTeXtabular -: the procedure runs once per row with
// a mark and the row's boundary positions on the stack; whatever it
// leaves is dropped. exit ends the scan quietly; another error ends it
// and is returned as it came.
int32_t scanLaTeXtabular(const EditCall& c) {
    TextBuffer* b;
    if (c.count >= 5 && !PS_is_procedure(c.at(0))) return c.fail(PSE_typecheck);
    if (int32_t e = region_operands(c, 1, &b)) return c.fail(e);
    const PSObject procedure = c.at(0);
    const TeXPos start = tex_pos_at(c, 3), end = tex_pos_at(c, 1);
    c.pop(5);
    const int depth = PS_ocount;
    int32_t result = Scan_Tabular(b, start, end, [&](const std::vector<TeXPos>& boundaries) -> int {
        if (depth + 1 + 2 * static_cast<int>(boundaries.size()) > PS_OSTACK_SIZE) return PSE_stackoverflow;
        PS_push(PS_make_mark());
        for (const TeXPos& p : boundaries) push(p);
        int32_t status = PS_execobject(procedure, c.frame);
        if (PS_ocount > depth) PS_ocount = depth;
        return status;
    });
    if (PS_ocount > depth) PS_ocount = depth;
    if (result == PSE_stackoverflow) return c.fail(result);
    return result == PSE_invalidexit || result == TABULAR_EXTRA_BRACE ? 0 : result;
}

// pos1 pos2 n scanLaTeXtabularcolspec posA posB: the span of column n - 1
// of the tabular preamble whose '{' is at pos1.
int32_t scanLaTeXtabularcolspec(const EditCall& c) {
    TextBuffer* b;
    if (c.count >= 5 && c.type(0) != PS_INTEGER) return c.fail(PSE_typecheck);
    if (int32_t e = region_operands(c, 1, &b)) return c.fail(e);
    const TeXPos start = tex_pos_at(c, 3), end = tex_pos_at(c, 1);
    const int n = c.integer(0);
    TeXPos from, to;
    if (int32_t e = Scan_Tabular_ColSpec(b, start, end, n - 1, &from)) return c.fail(e);
    if (int32_t e = Scan_Tabular_ColSpec(b, start, end, n, &to)) return c.fail(e);
    c.pop(5);
    push(from);
    push(to);
    return 0;
}

// pos1 pos2 skipTeXargument pos true | false
int32_t skipTeXargument(const EditCall& c) {
    TextBuffer* b;
    if (int32_t e = region_operands(c, 0, &b)) return c.fail(e);
    TeXPos after;
    const bool found = Skip_TeXArgument(b, tex_pos_at(c, 2), tex_pos_at(c, 0), &after);
    c.pop(4);
    if (found) push(after);
    PS_push_bool(found);
    return 0;
}

// pos1 pos2 delimiters skipTeXoptarg pos: the position after the optional
// argument, or pos1 when there is none; "rangecheck" for an odd number of
// delimiters.
int32_t skipTeXoptarg(const EditCall& c) {
    TextBuffer* b;
    if (c.count >= 5 && c.type(0) != PS_STRING) return c.fail(PSE_typecheck);
    if (int32_t e = region_operands(c, 1, &b)) return c.fail(e);
    const PSObject& d = c.at(0);
    const std::string delimiters(d.length ? d.value.string : "", d.length);
    TeXPos answer;
    if (int32_t e = Skip_TeXOptArg(b, tex_pos_at(c, 3), tex_pos_at(c, 1), delimiters, &answer)) return c.fail(e);
    c.pop(5);
    push(answer);
    return 0;
}

// The name as a string of its own, so an edit cannot change it under the
// script; false when memory ran out.
bool name_string(const std::string& name, PSObject* string) {
    *string = PS_newstring(static_cast<uint32_t>(name.size()));
    if (!string->value.string) return false;
    name.copy(string->value.string, name.size());
    return true;
}

// pos1 pos2 scanTeXcommand pos name true | false
int32_t scanTeXcommand(const EditCall& c) {
    TextBuffer* b;
    if (int32_t e = region_operands(c, 0, &b)) return c.fail(e);
    TeXPos after;
    std::string name;
    const bool found = Scan_TeXCommand(b, tex_pos_at(c, 2), tex_pos_at(c, 0), &after, &name);
    PSObject string;
    if (found && !name_string(name, &string)) return c.fail(PSE_VMerror);
    c.pop(4);
    if (found) {
        push(after);
        PS_push(string);
    }
    PS_push_bool(found);
    return 0;
}

// pos checkTeXcommand name true | false
int32_t checkTeXcommand(const EditCall& c) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    std::string name;
    const bool found = Check_TeXCommand(b, c.integer(1), c.integer(0), &name);
    PSObject string;
    if (found && !name_string(name, &string)) return c.fail(PSE_VMerror);
    c.pop(2);
    if (found) PS_push(string);
    PS_push_bool(found);
    return 0;
}

// pos insplitok pos': a blank between a control word and letters typed
// right after it. It changes the text, so a read-only buffer refuses it.
int32_t insplitok(const EditCall& c) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    TextBuffer* b = PSEdit_Buffer();
    if (!b) return c.fail(PSE_nobuffer);
    if (b->flags & BUF_READONLY) return c.fail(PSE_protectedbuffer);
    TeXPos p = Split_MergedTokens(b, c.integer(1), c.integer(0));
    c.pop(2);
    push(p);
    return 0;
}

const PSEditOp texscan_ops[] = {
    {"searchTeXgroup", searchTeXgroup},
    {"checkTeXgroups", checkTeXgroups},
    {"scanLaTeXtabular", scanLaTeXtabular},
    {"scanLaTeXtabularcolspec", scanLaTeXtabularcolspec},
    {"skipTeXargument", skipTeXargument},
    {"skipTeXoptarg", skipTeXoptarg},
    {"scanTeXcommand", scanTeXcommand},
    {"checkTeXcommand", checkTeXcommand},
    {"insplitok", insplitok},
};

}  // namespace

PSEditGroup PSEdit_TeXScanOps() { return {texscan_ops, static_cast<int>(sizeof texscan_ops / sizeof texscan_ops[0])}; }
