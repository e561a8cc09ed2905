#include "shell/gui/pending_keys.h"

#include <cstdio>
#include <memory>

#include <wx/evtloop.h>
#include <wx/eventfilter.h>

#include "lokadis/lokadis.h"
#include "shell/gui/gui_text.h"

namespace {

// The messages a key makes on Windows, which the report names.
constexpr unsigned WM_KEYDOWN = 0x100;
constexpr unsigned WM_KEYUP = 0x101;

// Takes the key events away from every window while the waiting events
// are read. A key's press is taken where the toolkit offers it first, so
// no key-down or character event follows it.
class KeyDropper : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        const bool down = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_CHAR;
        if (!down && type != wxEVT_KEY_UP) return Event_Skip;
        const auto& key = static_cast<const wxKeyEvent&>(event);
        const unsigned scan = key.GetRawKeyFlags() & 0xFF;
        const unsigned lparam = 1u | scan << 16 | (down ? 0u : 0xC0000000u);
        char line[64];
        std::snprintf(line, sizeof line, "msg=%x, wParam=%x, lParam=%x", down ? WM_KEYDOWN : WM_KEYUP,
                      static_cast<unsigned>(key.GetKeyCode()), lparam);
        Gui_Post("INFO: trackmenu flushed key: ", line, LKD_KIND_RUN);
        return Event_Processed;
    }
};

}  // namespace

void Drop_Pending_Keys() {
    KeyDropper dropper;
    wxEvtHandler::AddFilter(&dropper);
    // Outside a running loop (a script run at start-up) a loop of its own
    // reads the waiting events.
    std::unique_ptr<wxGUIEventLoop> own;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) {
        own = std::make_unique<wxGUIEventLoop>();
        loop = own.get();
    }
    {
        wxEventLoopActivator active(loop);
        loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
    }
    wxEvtHandler::RemoveFilter(&dropper);
}
