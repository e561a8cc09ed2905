// The main window "Pellix Guidara": it holds the MainHelp dialog and keeps
// its size and position for the next start.
#pragma once

#include "apps/guidara/ui/main_dialog.h"
#include "apps/guidara/window_placement.h"

#include <wx/frame.h>

namespace guidara {

class MainFrame : public wxFrame {
public:
    MainFrame(const WindowPlacement& placement, const GuidaraSettings& settings, const WordIndex& index,
              const OpenContext& context);

    MainDialog* dialog() const { return dialog_; }
    // Restores the window when minimised and brings it to the front.
    void ShowWindow();
    // Executes a command, showing the window when the command asks for it.
    void Execute(const std::string& command);

private:
    void SavePlacement();

    MainDialog* dialog_;
};

}  // namespace guidara
