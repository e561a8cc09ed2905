/*
 * Asks a question with one button per answer and returns the chosen index. ChoiceBox_Ask looks at
 * the environment first; without a preset answer it calls through current_show, which
 * ChoiceBox_SetShow can change. A preset answer therefore bypasses an installed replacement too.
 */
#include "shell/gui/choice_box.h"

#include <cstdlib>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "lokadis/lokadis.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

namespace {

int toolkit_show(const wxString& text, const wxString& caption, const wxArrayString& answers) {
    // The dialog owns the controls created below and deletes them when it leaves scope.
    wxDialog dialog(App_MainFrame, wxID_ANY, caption);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    top->Add(new wxStaticText(&dialog, wxID_ANY, text), 1, wxALL, 10);
    column->Add(top, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (size_t i = 0; i < answers.size(); ++i) {
        auto* button = new wxButton(&dialog, wxID_ANY, answers[i]);
        // The index is copied because the loop moves on. The dialog can be held by reference, as
        // it outlives its buttons.
        button->Bind(wxEVT_BUTTON, [&dialog, i](wxCommandEvent&) { dialog.EndModal(static_cast<int>(i)); });
        buttons->Add(button, 0, wxALL, 5);
    }
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    dialog.SetSizerAndFit(column);
    dialog.CentreOnParent();
    // Escape and the close button end the dialog with wxID_CANCEL, which
    // is no button's index.
    const int answer = dialog.ShowModal();
    return answer >= 0 && answer < static_cast<int>(answers.size()) ? answer : -1;
}

// Never null, since ChoiceBox_SetShow turns null into the toolkit's dialog, so ChoiceBox_Ask calls
// it unchecked.
ChoiceBoxShow current_show = toolkit_show;

}  // namespace

ChoiceBoxShow ChoiceBox_SetShow(ChoiceBoxShow show) {
    const ChoiceBoxShow before = current_show;
    current_show = show ? show : toolkit_show;
    return before;
}

int ChoiceBox_Ask(const wxString& text, const wxString& caption, const wxArrayString& answers) {
    // A variable set to an empty text still counts as set.
    if (const char* given = std::getenv("PELLIX_SCRIVLA_ANSWER")) {
        Shell_Post("INFO: Question: ", caption.utf8_str(), LKD_KIND_RUN);
        // With equal names the first button wins.
        for (size_t i = 0; i < answers.size(); ++i)
            if (answers[i].IsSameAs(wxString::FromUTF8(given), false)) return static_cast<int>(i);
        return -1;
    }
    return current_show(text, caption, answers);
}
