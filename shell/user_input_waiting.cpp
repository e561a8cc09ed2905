#include "shell/user_input_waiting.h"

#include <wx/utils.h>

// Last: Xlib's macros (None, Status, Bool) would change the names of the
// headers before it.
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>

namespace {

// The X input extension's number on the display: -1 without it, -2
// before the display was asked.
int input_extension = -2;

// The toolkit takes keyboard and pointer through the X input extension
// where the server has it, and the core events elsewhere.
Bool is_press(Display*, XEvent* event, XPointer found) {
    const int type = event->type;
    bool press = type == KeyPress || type == ButtonPress;
    if (type == GenericEvent && event->xcookie.extension == input_extension) {
        const int kind = event->xcookie.evtype;
        press = kind == XI_KeyPress || kind == XI_ButtonPress || kind == XI_TouchBegin;
    }
    if (press) *reinterpret_cast<bool*>(found) = true;
    // Never taken out of the queue: the toolkit reads it as it came.
    return False;
}

}  // namespace

bool User_Input_Waiting() {
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (!display) return false;
    if (input_extension == -2) {
        int first_event = 0, first_error = 0;
        if (!XQueryExtension(display, "XInputExtension", &input_extension, &first_event, &first_error))
            input_extension = -1;
    }
    // The scan reads what the server sent without waiting and leaves every
    // event where it is. The toolkit reads the connection only while it
    // handles events, and then handles what it read.
    bool found = false;
    XEvent event;
    XCheckIfEvent(display, &event, is_press, reinterpret_cast<XPointer>(&found));
    return found;
}
