// The desktop's default viewer for PDF documents: the desktop entry that
// xdg-mime names for application/pdf, and the command it starts a
// document with.
#pragma once

#include <string>
#include <vector>

struct PdfViewer {
    std::string id;                 // "evince.desktop"; empty when none is set
    std::string entry_path;         // the entry's file; empty when not installed
    bool views_pdf = false;         // its MimeType lists application/pdf
    std::vector<std::string> exec;  // its Exec line split into arguments
};

// The default viewer as the desktop's data folders ($XDG_DATA_HOME,
// $XDG_DATA_DIRS) declare it.
PdfViewer Find_PDF_Viewer();

// The viewer's command for file: the Exec arguments with the field codes
// of the Desktop Entry Specification expanded (%f %F %u %U give the file,
// %% a percent sign, the others nothing); the file is appended when the
// line names no field for it. Empty when the entry has no Exec line.
std::vector<std::string> Viewer_Command(const PdfViewer& viewer, const std::string& file);

// An Exec value split into arguments by the entry's quoting rules: blanks
// separate, double quotes group, and inside quotes a backslash escapes
// '"', '`', '$' and '\'.
std::vector<std::string> Split_Exec_Line(const std::string& line);
