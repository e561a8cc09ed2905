// Refkeep's top-level window: it holds the entry panel, turns the
// accelerators into the panel's commands, asks about unsaved files when it
// closes, and with -a saves them silently when the program goes to the
// background.
#pragma once

#include <wx/frame.h>

class EntryPanel;

class RefkeepFrame : public wxFrame {
public:
    explicit RefkeepFrame(const wxString& title);
    ~RefkeepFrame() override;

    EntryPanel* Panel() const { return panel_; }
    // Runs the close handling; true when the window may go.
    bool MayClose();

private:
    void OnClose(wxCloseEvent& event);
    void OnActivateApp(wxActivateEvent& event);

    EntryPanel* panel_;
};

// Save modified files whenever the application loses the activation (-a).
extern bool AutoSaveOnDeactivate;
