#include "apps/refkeep/alt_key_watch.h"

#include <wx/event.h>

AltKeyWatch::AltKeyWatch() { wxEvtHandler::AddFilter(this); }

AltKeyWatch::~AltKeyWatch() { wxEvtHandler::RemoveFilter(this); }

int AltKeyWatch::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
        const auto& key = static_cast<const wxKeyEvent&>(event);
        // A key's event carries the modifiers as they were before it, so
        // Alt's own press and release are what change the state.
        held_ = key.GetKeyCode() == WXK_ALT ? type == wxEVT_KEY_DOWN : key.AltDown();
    } else if (type == wxEVT_ACTIVATE || type == wxEVT_ACTIVATE_APP) {
        held_ = false;
    }
    return Event_Skip;
}
