// The program's one question box, used for questions and retry prompts
// across the program.
#pragma once

// Buttons: OK (yes_no 0, cancel 0), Yes and No (1, 0), OK and Cancel
// (0, 1), Yes, No and Cancel (1, 1). Icon: 1 error, 2 question, 3
// warning, 4 information, other none. Returns 1 for Yes or OK, -1 for
// Cancel, 0 for No. Texts are UTF-8.
int App_MessageBox(const char* text, const char* caption, int yes_no, int cancel, int icon);
