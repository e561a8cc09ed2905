// A test's hand on GTK's print dialog while it is open: what paper it
// shows, and the user's choices (the printer, another paper, Print). The
// dialog is GTK's own window, not one of wxWidgets, so it is reached
// through GTK, whose calls are found by name in the running program (the
// build has GTK's library, not its headers).
#pragma once

#include <string>

namespace pellix::testing {

struct Shown_Paper {
    std::string name;  // GTK's name, such as "iso_a4" or "na_letter"
    bool landscape = false;
};

// True while GTK's print dialog shows; *paper is the paper its page set-up
// starts on.
bool Gtk_Print_Dialog_Shows(Shown_Paper* paper);
// True once the dialog has chosen a printer (the list comes from the
// printing backends a moment after the dialog opens).
bool Gtk_Print_Dialog_Has_Printer(const std::string& name);
// Chooses the printer by name, and for GTK's "Print to File" the file.
void Gtk_Print_Dialog_Choose_Printer(const std::string& name, const std::string& output_file);
// Chooses a paper by GTK's name, as the paper list of the dialog's page
// set-up does.
void Gtk_Print_Dialog_Choose_Paper(const std::string& name, bool landscape);
// Presses Print.
void Gtk_Print_Dialog_Print();
// Presses Cancel.
void Gtk_Print_Dialog_Cancel();
// Presses Preview.
void Gtk_Print_Dialog_Preview();

// GTK's page set-up dialog (Printer Setup): true while it shows.
bool Gtk_Page_Setup_Dialog_Shows();
// Chooses a paper by GTK's name there and presses OK.
void Gtk_Page_Setup_Dialog_Choose(const std::string& paper, bool landscape);

}  // namespace pellix::testing
