// Start-up steps the programs on the shell share: the configuration store
// and the failure box that ends a start which cannot go on.
#pragma once

#include <string>

class wxWindow;

// The configuration store of vendor "Pellix" and the application name:
// the file "Pellix/<name>.conf" in the user's configuration folder,
// recording the defaults it is asked for. The name must be a plain file
// name (no folder separator).
void Shell_InstallConfigStore(const std::string& app_name);

// The box of a failed start ("<caption>" with the program's failure
// text, Yes and No): Yes starts the messages program, so the user can
// read why. Answered by PELLIX_SCRIVLA_ANSWER in test runs.
void Shell_ReportFailedStart(const char* text, const char* caption);
