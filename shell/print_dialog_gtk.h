// The desktop's print dialog as a question: which printer, paper and
// pages, without printing. wxWidgets 3.2 shows GTK's dialog only as the
// first step of a GTK print operation, which goes on to print as soon as
// the user accepts (blank pages, with nobody drawing them) or, knowing no
// page count, cancels itself, so that the dialog alone never says yes.
// Here the operation is stopped at its first step after the dialog, where
// GTK hands over the settings the user chose; the job itself is printed
// later through wxWidgets with those settings.
#pragma once

#include <string>

#include <wx/cmndata.h>

class wxWindow;

struct PrintDialogAnswer {
    bool all_pages = true;
    int from_page = 0, to_page = 0;
    // The paper chosen, in points, turned as chosen (landscape: wider
    // than high).
    double paper_width_pt = 0, paper_height_pt = 0;
    // GTK's "Print to File" printer chosen: the file and its format ("pdf",
    // "ps" or "svg"). GTK finds that printer only through its dialog, so
    // the job is written here, not handed to a second GTK operation.
    bool to_file = false;
    std::string file, file_format;
};

// Shows the dialog for `data` (its printer, paper, orientation and page
// range are what the dialog starts on; pages 1 to `page_count`). True when
// the user chose to print: `data` then holds the printer and the settings
// chosen, its paper and orientation among them, and `answer` the pages and
// the paper. False when the user cancelled (error empty) or the dialog
// could not be shown (error says why).
bool PrintDialog_Ask(wxWindow* parent, wxPrintDialogData* data, int page_count, PrintDialogAnswer* answer,
                     std::string* error);

// Sets the paper of `data` to the one of this size (points; wider than high
// means landscape): one of the desktop's named papers within a millimetre,
// else a paper of its own size.
void PrintDialog_SetPaper(wxPrintData* data, double width_pt, double height_pt);
