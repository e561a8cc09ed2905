// Message boxes, the bell, and the operators kept for old prologs that
// only say they are ignored.
#include <wx/utils.h>

#include "lokadis/lokadis.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/message_box.h"
#include "shell/shell_post.h"

namespace {

// type caption text messagebox code
int32_t op_messagebox(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_STRING, PS_STRING})) return c.fail(error);
    const int type = c.integer(2);
    const wxString caption = Gui_TextOf(c.at(1));
    const wxString text = Gui_TextOf(c.at(0));
    c.pop(3);
    PS_push_int(MessageBox_Result(type, MessageBox_Show()(text, caption, MessageBox_Style(type))));
    return 0;
}

// int messagebeep -
int32_t op_messagebeep(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER})) return c.fail(error);
    c.pop(1);
    wxBell();
    return 0;
}

// bool <name> -: the appearance switches of another toolkit.
int32_t ignored(const GuiCall& c, const char* warning) {
    if (const int32_t error = c.need({PS_BOOLEAN})) return c.fail(error);
    c.pop(1);
    Shell_Post("WARNING: ", warning, LKD_KIND_WARNING);
    return 0;
}
int32_t op_setcontrolappearance(const GuiCall& c) {
    return ignored(c, "'setcontrolappearance' operator is ignored.");
}
int32_t op_settoolbarappearance(const GuiCall& c) {
    return ignored(c, "'settoolbarappearance' operator is ignored.");
}
int32_t op_showdocumenttabs(const GuiCall& c) { return ignored(c, "'ShowDocumentTabs' operator is ignored."); }

const GuiOp message_ops[] = {
    {8, op_messagebox},
    {9, op_messagebeep},
    {30, op_setcontrolappearance},
    {31, op_settoolbarappearance},
    {32, op_showdocumenttabs},
};

}  // namespace

GuiOpGroup Gui_MessageOps() { return {message_ops, static_cast<int>(std::size(message_ops))}; }
