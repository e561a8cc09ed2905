// Progress, font faces, unpacking and downloading.
#include <string>

#include "ps/composite.h"
#include "shell/gui/font_faces.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/progress.h"
#include "shell/gui/unzip.h"

namespace {

std::string text_of(const PSObject& s) { return std::string(s.value.string, s.length); }

// text value progressmessage -: shows the text at value (0..209);
// text true progressmessage - opens the dialog with the text as title,
// text false progressmessage - closes it.
int32_t op_progressmessage(const GuiCall& c) {
    if (c.count >= 1 && c.type(0) == PS_BOOLEAN) {
        if (const int32_t error = c.need({PS_STRING, PS_BOOLEAN})) return c.fail(error);
        const bool open = c.boolean(0);
        const std::string text = text_of(c.at(1));
        c.pop(2);
        if (open)
            Progress_Start(text.c_str());
        else
            Progress_End();
        return 0;
    }
    if (const int32_t error = c.need({PS_STRING, PS_INTEGER})) return c.fail(error);
    const std::string text = text_of(c.at(1));
    const int value = c.integer(0);
    c.pop(2);
    Progress_Message(text.c_str(), value);
    return 0;
}

// proc fixedonly wxfontfaceforall -: an exit ends the walk; any other
// error ends it and is returned as it came (it was raised where it arose).
int32_t op_wxfontfaceforall(const GuiCall& c) {
    if (c.count < 2) return c.fail(PSE_stackunderflow);
    if (c.type(0) != PS_BOOLEAN || !PS_is_procedure(c.at(1))) return c.fail(PSE_typecheck);
    const PSObject procedure = c.at(1);
    const int fixed_only = c.boolean(0) ? 1 : 0;
    c.pop(2);
    return FontFaceForAll(fixed_only, procedure, c.frame);
}

// archive folder flags wxunzip count
int32_t op_wxunzip(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_STRING, PS_INTEGER})) return c.fail(error);
    const std::string archive = text_of(c.at(2));
    const std::string folder = text_of(c.at(1));
    const int flags = c.integer(0);
    c.pop(3);
    PS_push_int(wxUnzip(archive.c_str(), folder.c_str(), flags));
    return 0;
}

// url file int wxget ok
int32_t op_wxget(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_STRING, PS_INTEGER})) return c.fail(error);
    const std::string url = text_of(c.at(2));
    const std::string file = text_of(c.at(1));
    c.pop(3);
    PS_push_int(wxGet(url.c_str(), file.c_str()));
    return 0;
}

const GuiOp utility_ops[] = {
    {49, op_progressmessage},
    {53, op_wxfontfaceforall},
    {59, op_wxunzip},
    {60, op_wxget},
};

}  // namespace

GuiOpGroup Gui_UtilityOps() { return {utility_ops, static_cast<int>(std::size(utility_ops))}; }
