// The file and colour dialogs.
#include <algorithm>
#include <cstring>

#include <wx/filefn.h>

#include "shell/gui/choosers.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/message_box.h"

namespace {

// The flag of the old system's file dialogs that asks before a file is
// replaced: with it the dialog is one to save under a name.
constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;

// A name to save under that was given without an extension gets the
// filter's, as the old system's save dialog gave its default extension.
// The dialog asked before replacing the file of the name as typed; a file
// of the completed name is replaced only when the user says so.
bool with_default_extension(const wxString& filter, const wxString& title, wxString* path) {
    const wxString completed = Chooser_With_Default_Extension(*path, filter);
    if (completed == *path) return true;
    *path = completed;
    if (!wxFileExists(completed)) return true;
    const wxString question = completed.AfterLast('/') + " already exists.\nDo you want to replace it?";
    return MessageBox_Show()(question, title, MessageBox_Style(0x24)) == wxID_YES;
}

// title filter flags buffer choosefile substring true | false; the buffer's
// text up to its first NUL is the name proposed
int32_t op_choosefile(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_STRING, PS_INTEGER, PS_STRING})) return c.fail(error);
    PSObject buffer = c.at(0);
    const wxString filter = Chooser_Filter(c.at(2).value.string, c.at(2).length);
    const wxString title = Gui_TextOf(c.at(3));
    const bool save = (c.integer(1) & OFN_OVERWRITEPROMPT) != 0;
    // As in the old system's dialogs, what the buffer holds up to its
    // first NUL is the name the dialog proposes.
    const char* start = reinterpret_cast<const char*>(buffer.value.string);
    wxString path = wxString::FromUTF8(start, std::find(start, start + buffer.length, '\0') - start);
    if (buffer.length > 0) buffer.value.string[0] = '\0';
    bool chosen = Chooser_File()(title, filter, save, &path) && !path.empty();
    if (chosen && save) chosen = with_default_extension(filter, title, &path);
    if (!chosen) {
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
