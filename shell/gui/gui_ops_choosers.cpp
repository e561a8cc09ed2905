// The file and colour dialogs.
#include <algorithm>
#include <cstring>

#include "shell/gui/choosers.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_text.h"

namespace {

// The flag of the old system's file dialogs that asks before a file is
// replaced: with it the dialog is one to save under a name.
constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;

// title filter flags buffer choosefile substring true | false
int32_t op_choosefile(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_STRING, PS_INTEGER, PS_STRING})) return c.fail(error);
    PSObject buffer = c.at(0);
    const wxString filter = Chooser_Filter(c.at(2).value.string, c.at(2).length);
    const wxString title = Gui_TextOf(c.at(3));
    const bool save = (c.integer(1) & OFN_OVERWRITEPROMPT) != 0;
    if (buffer.length > 0) buffer.value.string[0] = '\0';
    wxString path;
    if (!Chooser_File()(title, filter, save, &path) || path.empty()) {
        c.pop(4);
        PS_push_bool(false);
        return 0;
    }
    const wxScopedCharBuffer bytes = path.utf8_str();
    // The buffer keeps room for a terminating NUL, as the callers expect;
    // a path that does not fit would name another file.
    if (bytes.length() + 1 > buffer.length) return c.fail(PSE_rangecheck);
    c.pop(4);
    std::memcpy(buffer.value.string, bytes.data(), bytes.length());
    buffer.value.string[bytes.length()] = '\0';
    buffer.length = static_cast<uint32_t>(bytes.length());
    PS_push(buffer);
    PS_push_bool(true);
    return 0;
}

// red green blue choosecolor red green blue true | false
int32_t op_choosecolor(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    auto channel = [&](int depth) { return static_cast<unsigned char>(std::clamp(c.integer(depth), 0, 255)); };
    wxColour colour(channel(2), channel(1), channel(0));
    c.pop(3);
    if (!Chooser_Colour()(&colour)) {
        PS_push_bool(false);
        return 0;
    }
    PS_push_int(colour.Red());
    PS_push_int(colour.Green());
    PS_push_int(colour.Blue());
    PS_push_bool(true);
    return 0;
}

const GuiOp chooser_ops[] = {
    {10, op_choosefile},
    {11, op_choosefile},
    {12, op_choosecolor},
};

}  // namespace

GuiOpGroup Gui_ChooserOps() { return {chooser_ops, static_cast<int>(std::size(chooser_ops))}; }
