// Operators 27, 28 and 52: modal script dialogs and the walk over a
// template's items.
#include <string>

#include "lokadis/lokadis.h"
#include "ps/composite.h"
#include "shell/gui/dialog_template.h"
#include "shell/shell_post.h"
#include "shell/gui/dialog_resources.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/ps_dialog.h"

namespace {

// template [tooltips] handler dialog|dialog* bool
int32_t run_dialog(const GuiCall& c, bool save_dicts) {
    if (c.count < 2) return c.fail(PSE_stackunderflow);
    const bool with_tooltips = c.count >= 3 && PS_is_procedure(c.at(1)) && c.type(2) == PS_STRING;
    const int n = with_tooltips ? 3 : 2;
    if (c.type(n - 1) != PS_STRING || !PS_is_procedure(c.at(0))) return c.fail(PSE_typecheck);
    const PSObject bytes = c.at(n - 1);
    const PSObject tooltips = with_tooltips ? c.at(1) : PS_make_null();
    const PSObject handler = c.at(0);
    c.pop(n);
    PSExecFrame* before = Dialog_HandlerFrame();
    Dialog_SetHandlerFrame(c.frame);
    const int result = RunDialog(handler, reinterpret_cast<const uint8_t*>(bytes.value.string), bytes.length,
                                 tooltips, save_dicts);
    Dialog_SetHandlerFrame(before);
    PS_push_bool(result == 1);
    return 0;
}

int32_t op_dialog(const GuiCall& c) { return run_dialog(c, false); }
int32_t op_dialogstar(const GuiCall& c) { return run_dialog(c, true); }

// proc template dialogresourceforall -
int32_t op_dialogresourceforall(const GuiCall& c) {
    if (c.count < 2) return c.fail(PSE_stackunderflow);
    if (!PS_is_procedure(c.at(1)) || c.type(0) != PS_STRING) return c.fail(PSE_typecheck);
    const PSObject procedure = c.at(1);
    const PSObject bytes = c.at(0);
    // Read whole before the procedure runs, which may change or free the
    // string; a template cut short or garbled leaves the operands.
    DlgTemplate t;
    std::string error;
    if (!DlgTemplate_Parse(reinterpret_cast<const uint8_t*>(bytes.value.string), bytes.length, &t, &error)) {
        Shell_Post("ERROR: Broken dialog template: ", error.c_str(), LKD_KIND_ERROR);
        return c.fail(PSE_rangecheck);
    }
    c.pop(2);
    return DialogResourceForAll(t, procedure, c.frame);
}

const GuiOp dialog_ops[] = {
    {27, op_dialog},
    {28, op_dialogstar},
    {52, op_dialogresourceforall},
};

}  // namespace

GuiOpGroup Gui_DialogOps() { return {dialog_ops, static_cast<int>(std::size(dialog_ops))}; }
