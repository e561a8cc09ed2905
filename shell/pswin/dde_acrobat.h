// Commands for the PDF viewer in the Acrobat DDE form, for example
// [DocOpen("paper.pdf")][DocGoTo("paper.pdf", 3)]. On the Linux desktop
// there is no viewer to talk to: the document of a command is opened with
// the default viewer for PDF documents, and a viewer that already shows it
// reloads it by itself.
#pragma once

#include <string>
#include <vector>

enum DDEAcrobatResult {
    DDE_ACROBAT_DONE = 0,
    DDE_ACROBAT_NO_CONNECTION = 2,  // no PDF viewer, or not allowed to start one
    DDE_ACROBAT_ERROR = 3,          // a command the link does not understand
    DDE_ACROBAT_NOT_A_VIEWER = 4,   // the default program for PDF is no PDF viewer
};

struct AcrobatCommand {
    std::string verb;               // "DocOpen"
    std::vector<std::string> args;  // the quoted arguments without quotes, others as written
};

// The bracketed commands of text; false when text is not a list of them.
bool Parse_Acrobat_Commands(const std::string& text, std::vector<AcrobatCommand>* commands);

// Carries out command; may_launch allows starting the viewer. Returns a
// DDEAcrobatResult.
int DDEAcrobat_Execute(const char* command, bool may_launch);
