#include "shell/modal_box_watch.h"

#include <wx/modalhook.h>

namespace {

// wx calls the hooks around every modal dialog it shows, native message
// boxes and file choosers included.
class ModalBoxCount : public wxModalDialogHook {
public:
    int open = 0;

protected:
    int Enter(wxDialog*) override {
        ++open;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --open; }
};

ModalBoxCount* count = nullptr;

}  // namespace

void Shell_WatchModalBoxes() {
    if (count) return;
    count = new ModalBoxCount;
    count->Register();
}

bool Shell_ModalBoxOpen() { return count && count->open > 0; }
