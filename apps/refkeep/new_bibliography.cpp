/*
 * Leads the user from a document without a bibliography to the path of a .bib file that is there
 * to load. One function derives the name to suggest; the other asks, opens the file picker if
 * needed and makes the file when it is absent. An empty string stands for cancelling and for
 * failure alike.
 */
#include "apps/refkeep/new_bibliography.h"

#include <wx/msgdlg.h>

#include <unistd.h>

#include <cerrno>

#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

// Makes an empty .bib file at path unless one is there; false (said in a
// box) when it cannot be made.
bool make_empty(const std::string& path, const char* caption, wxWindow* parent)
{
    // A file already there is left as it is, so choosing one with entries does not empty it.
    if (access(path.c_str(), F_OK) == 0) return true;
    if (pellix::platform::durable_write_file(path, "", pellix::platform::plain_file_mode(), ".refkeep-")) {
        ReportMessage("New Bib file: ", path.c_str());
        return true;
    }
    // errno is read before the report and the box can change it.
    const std::string why = path + " (" + pellix::platform::failure_cause(errno) + ")";
    ReportMessage("ERROR: Can't make the Bib-file: ", why.c_str());
    AskUser(wxString::FromUTF8("The bibliography file could not be made:\n\n" + why), caption,
            wxOK | wxICON_ERROR, parent);
    return false;
}

}  // namespace

std::string BibliographyBeside(const std::string& document)
{
    if (document.empty()) return "";
    const size_t slash = document.find_last_of('/');
    const size_t dot = document.find_last_of('.');
    // A dot counts only after the last slash: "/a.b/thesis" becomes "/a.b/thesis.bib", not
    // "/a.bib".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? document.substr(0, dot) : document) + ".bib";
}

std::string ChooseNewBibliography(wxWindow* parent, const std::string& why, const char* caption,
                                  const std::string& suggested)
{
    std::string path;
    if (suggested.empty()) {
        if (AskUser(wxString::FromUTF8(why + "\n\nMake or open a .bib file now?"), caption,
                    wxOK | wxCANCEL | wxICON_QUESTION, parent) != wxOK)
            return "";
    } else {
        const int answer = AskUser(wxString::FromUTF8(why + "\n\nMake " + suggested +
                                                      " now, empty? (No: make or open another .bib file.)"),
                                   caption, wxYES_NO | wxCANCEL | wxICON_QUESTION, parent);
        // No leaves path empty, which leads to the file picker below; an answer other than Yes or
        // No cancels.
        if (answer == wxYES) path = suggested;
        else if (answer != wxNO) return "";
    }
    if (path.empty()) path = AskBibPath(wxString::FromUTF8(suggested), parent).utf8_string();
    // Still empty here means that nothing was picked, so no file is made.
    if (path.empty() || !make_empty(path, caption, parent)) return "";
    return path;
}
