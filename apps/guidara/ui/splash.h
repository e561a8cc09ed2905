// The "Splash" window shown while the collection is prepared: a hint and a
// progress bar (0..100) that the collection moves.
#pragma once

#include <wx/frame.h>
#include <wx/gauge.h>

namespace guidara {

class Splash : public wxFrame {
public:
    Splash();
    ~Splash() override;
    // Moves the progress bar of the splash window that is up, if any.
    static void Progress(int percent);

private:
    wxGauge* bar_;
};

}  // namespace guidara
