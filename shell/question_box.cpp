/*
 * Answers a Yes/No question from the environment if it holds a usable answer, otherwise from a
 * modal message box.
 */
#include "shell/question_box.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <wx/msgdlg.h>

#include "lokadis/lokadis.h"
#include "shell/shell_post.h"

bool Shell_AskYesNo(const wxString& text, const wxString& caption, long icon, wxWindow* parent) {
    const char* given = std::getenv("PELLIX_SCRIVLA_ANSWER");
    // Case is ignored; any other value, such as "1", still brings up the box.
    if (given && (strcasecmp(given, "yes") == 0 || strcasecmp(given, "no") == 0)) {
        Shell_Post("INFO: Question: ", caption.utf8_str(), LKD_KIND_RUN);
        return strcasecmp(given, "yes") == 0;
    }
    return wxMessageBox(text, caption, wxYES_NO | icon, parent) == wxYES;
}
