// Drives the prologs' Find and Replace dialog as a user does: once the
// modal dialog is up, each step fills its fields and presses a button,
// then Close ends it.
#pragma once

#include <vector>

struct FindDialogStep {
    const char* find;
    const char* replace;
    bool match_case;
    int button;  // 13 Find Next, 14 Replace, 15 Replace All, 2 Close
};

// Opens the dialog through the menu command and runs the steps in it.
void RunFindDialog(int menu_command, std::vector<FindDialogStep> steps);
