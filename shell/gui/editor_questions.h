// The editor's questions reach the user as the programs' dialogs: its
// message box (retry, recover an auto-save copy, a file loaded in part,
// the old text of an interrupted save), the question of a file that
// another program changed, the name a "save elsewhere" takes, and notices
// in the status bar. Scrivla and Marlet install them at start-up.
#pragma once

void Shell_InstallEditorQuestions();
