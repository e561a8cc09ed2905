// A test's hand inside a modal loop the program runs (a popup menu, a
// dialog's ShowModal): while the loop runs, the test's own code does not,
// so its steps run from a timer, which fires inside any loop of the
// toolkit. A step that never becomes ready would leave the loop open for
// ever and the test hung: after a time the driver ends what is left open
// and the test fails instead.
#pragma once

#include <wx/modalhook.h>
#include <wx/timer.h>

class wxClassInfo;
class wxDialog;

#include <functional>
#include <string>
#include <vector>

namespace pellix::testing {

class Modal_Driver {
public:
    struct Step {
        std::string what;               // named in the failure
        std::function<bool()> ready;    // the state the step waits for
        std::function<void()> act;      // what the user does then
    };
    // Starts at once; the steps run in turn, each once its state holds.
    // After `seconds` every modal dialog of the program is ended with
    // Cancel, and Escape goes to any window (a menu, a dialog of the
    // toolkit's own) more than the screen showed at the start.
    explicit Modal_Driver(std::vector<Step> steps, double seconds = 60);
    ~Modal_Driver();
    Modal_Driver(const Modal_Driver&) = delete;
    Modal_Driver& operator=(const Modal_Driver&) = delete;

    bool Finished() const { return next_ == steps_.size(); }
    bool Timed_Out() const { return timed_out_; }
    // The step the driver waited for when it gave up, for the message.
    std::string Waiting_For() const { return Finished() ? std::string() : steps_[next_].what; }

private:
    void Tick();
    void End_What_Is_Open();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acting_ = false;  // a step that runs events must not be entered again
    bool timed_out_ = false;
    int windows_at_start_ = 0;
    double seconds_;
    wxStopWatch clock_;
    wxTimer timer_;
};

// The modal dialog the program shows on top (its own or one of the
// toolkit's, such as the file dialog), or nullptr.
wxDialog* Shown_Modal_Dialog();

// A step: once a modal dialog of `kind` shows on the screen, its title goes
// to *title and Escape closes it, as a user closes it.
Modal_Driver::Step Close_With_Escape(const wxClassInfo* kind, std::string* title);

// Records the toolkit's file dialogs the program opens, and cancels them:
// those dialogs are the toolkit's own (their folder lists no part of the
// program), so a test checks what the program gives them.
class File_Dialog_Recorder : public wxModalDialogHook {
public:
    File_Dialog_Recorder() { Register(); }
    ~File_Dialog_Recorder() override { Unregister(); }
    struct Asked {
        std::string title;
        bool save_asking_before_a_replace;
    };
    std::vector<Asked> asked;

private:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Opens `window`'s context menu with a right click at (x, y) of its client
// area and, once the menu shows, presses `keys` (an item's letter, or the
// arrows and Return); returns when the menu has been answered, and so after
// any dialog the chosen command ran modally. False, with the reason in *why,
// when no menu showed.
bool Choose_From_Context_Menu(wxWindow* window, int x, int y, const std::vector<std::string>& keys,
                              std::string* why);

}  // namespace pellix::testing
