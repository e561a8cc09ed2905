// Start-up steps the programs on the shell share: the application's
// names, the configuration store and the failure box that ends a start
// which cannot go on.
#pragma once

#include <initializer_list>
#include <string>

class MyServer;
class wxApp;
class wxWindow;

// Vendor "Pellix" and the application `name` for the toolkit, the
// configuration store of that name (Shell_InstallConfigStore) and the
// image handlers the splash screen and the bitmaps of the bars read with.
void Shell_NameApplication(wxApp& app, const std::string& name);

// The configuration store of vendor "Pellix" and the application name:
// the file "Pellix/<name>.conf" in the user's configuration folder,
// recording the defaults it is asked for. The name must be a plain file
// name (no folder separator).
void Shell_InstallConfigStore(const std::string& app_name);

// The box of a failed start ("<caption>" with the program's failure
// text, Yes and No): Yes starts the messages program, so the user can
// read why. Answered by PELLIX_SCRIVLA_ANSWER in test runs.
void Shell_ReportFailedStart(const char* text, const char* caption);

// The end of a start that cannot go on: the failure box, then the windows
// the start made so far (the splash screen, the frame; null ones are
// passed over) are destroyed.
void Shell_EndFailedStart(const char* text, const char* caption, std::initializer_list<wxWindow*> made);

// What the application object holds until it ends: the configuration
// store is written and freed, the command server (null: none) stops.
void Shell_ReleaseApplication(MyServer*& server);
