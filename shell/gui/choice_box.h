// A question answered by one of a few buttons named for what they do
// ("Reload", "Overwrite", ...), shown as a modal dialog. Tests replace it,
// since nobody can click on a virtual display.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The index of the button pressed, -1 when the box was closed without one
// (Escape or the window's close button).
using ChoiceBoxShow = int (*)(const wxString& text, const wxString& caption, const wxArrayString& answers);

// Replaces the dialog (none puts the toolkit's back); the one before.
ChoiceBoxShow ChoiceBox_SetShow(ChoiceBoxShow show);

// Asks through the dialog installed. When the environment variable
// PELLIX_SCRIVLA_ANSWER is set (test runs of the programs), nothing is
// shown: the question is posted as "INFO: Question: <caption>" and the
// answer is the button of that name (any letter case), else -1.
int ChoiceBox_Ask(const wxString& text, const wxString& caption, const wxArrayString& answers);
