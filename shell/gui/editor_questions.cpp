/*
 * Lets the editor ask the user through the shell by handing it four callbacks: a message box, a
 * choice among answers, a save name and a status notice. They turn the editor's UTF-8 texts into
 * toolkit strings where a dialog needs them, and bring the answer back as a number or a UTF-8
 * name.
 */
#include "shell/gui/editor_questions.h"

#include <cstdlib>
#include <string>

#include <strings.h>

#include "editor/buf_alloc.h"
#include "editor/buffer_file.h"
#include "lokadis/lokadis.h"
#include "shell/gui/app_message_box.h"
#include "shell/gui/choice_box.h"
#include "shell/gui/choosers.h"
#include "shell/shell_post.h"
#include "shell/status_bar.h"

namespace {

constexpr int kStatusField = 301;
const char* const kSourceFilter = "TeX files (*.tex)|*.tex|All files (*)|*";

// Test runs of the programs (PELLIX_SCRIVLA_ANSWER "yes" or "no") answer
// the yes/no questions without showing them, as the shell's own do.
int message_box(const char* text, const char* caption, int yes_no, int cancel, int icon) {
    const char* given = std::getenv("PELLIX_SCRIVLA_ANSWER");
    if (given && (strcasecmp(given, "yes") == 0 || strcasecmp(given, "no") == 0)) {
        Shell_Post("INFO: Question: ", caption, LKD_KIND_RUN);
        // A box without a yes/no choice gives 1 for either setting; only a yes/no question
        // answered "no" gives 0.
        return !yes_no || strcasecmp(given, "yes") == 0 ? 1 : 0;
    }
    return App_MessageBox(text, caption, yes_no, cancel, icon);
}

int choose(const char* text, const char* caption, const char* const* answers, int count) {
    wxArrayString labels;
    for (int i = 0; i < count; ++i) labels.Add(wxString::FromUTF8(answers[i]));
    return ChoiceBox_Ask(wxString::FromUTF8(text), wxString::FromUTF8(caption), labels);
}

bool save_name(const char* name, std::string* chosen) {
    wxString path = wxString::FromUTF8(name ? name : "");
    // The path carries the proposed name in and the chosen one out. A null name proposes nothing.
    if (!Chooser_File()("Save your text as", kSourceFilter, true, &path)) return false;
    *chosen = std::string(path.utf8_str());
    // An empty name counts as no choice, like a cancelled dialog.
    return !chosen->empty();
}

void notify(const char* text) { SetScriptStatusText(kStatusField, text); }

}  // namespace

void Shell_InstallEditorQuestions() {
    buf_SetMessageBox(message_box);
    buf_SetQuestions(BufferQuestions{choose, save_name, notify});
}
