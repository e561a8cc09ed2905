// A control whose default font and colours are looked up once. On GTK,
// wxWidgets asks the theme for a control's default attributes (a style
// lookup on its widget) each time the font or a colour not set on the
// window is asked for, and every paint asks for them: the device context
// of each paint takes the window's font and colours. A control painted at
// every key keeps the answer until the system's colours or theme change.
// Header only: the windows that use it link wxWidgets themselves.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

template <class Control>
class KeptDefaultAttributes : public Control {
public:
    using Control::Control;

    wxVisualAttributes GetDefaultAttributes() const override {
        if (!kept_) {
            attributes_ = Control::GetDefaultAttributes();
            kept_ = true;
        }
        return attributes_;
    }

protected:
    bool TryBefore(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_SYS_COLOUR_CHANGED) kept_ = false;
        return Control::TryBefore(event);
    }

private:
    mutable wxVisualAttributes attributes_;
    mutable bool kept_ = false;
};
