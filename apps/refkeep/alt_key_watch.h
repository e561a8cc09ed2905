// Whether Alt was held when the key now being handled went down, told by
// the order of the program's own input events rather than by asking the
// keyboard. The entry list box takes Enter as its row's activation inside
// the toolkit, before the program sees any event of that key: the
// activation carries no modifiers, and the keyboard asked while it is
// handled tells how the keys stand then, which on a busy machine is after
// a quick hand has let go of Alt.
//
// Every press and release of Alt that reaches the program, and every other
// key with the modifiers held at its moment, passes this watch in the order
// they happened, so when the activation is handled the watch stands as the
// keys stood when Enter went down. A release the program never sees (Alt
// let go in another program's window, or in a dialog the toolkit draws
// itself) is covered by the change of the active window that leads there:
// the watch then forgets Alt.
#pragma once

#include <wx/eventfilter.h>

class AltKeyWatch : public wxEventFilter {
public:
    // Watches every event of the program from now until destroyed.
    AltKeyWatch();
    ~AltKeyWatch() override;
    AltKeyWatch(const AltKeyWatch&) = delete;
    AltKeyWatch& operator=(const AltKeyWatch&) = delete;

    bool Held() const { return held_; }
    int FilterEvent(wxEvent& event) override;

private:
    bool held_ = false;
};
