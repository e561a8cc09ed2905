/*
 * Remembers where the caret stands and which bar was last asked for, and swaps the bars only when
 * the two differ. A caret report stores its state first and then runs the toggle, which compares
 * both.
 */
#include "shell/gui/math_toolbar.h"

#include "lokadis/lokadis.h"
#include "shell/gui/bar_ops.h"
#include "shell/shell_post.h"

namespace {

constexpr int NOT_YET = -2, IN_MATH = -1, IN_TEXT = 0;
int caret_state = NOT_YET;
int toolbar_state = NOT_YET;

}  // namespace

void MathToolbar_Reset() { caret_state = toolbar_state = NOT_YET; }

void Set_Math_Caret(bool in_math, const char* tag) {
    caret_state = in_math ? IN_MATH : IN_TEXT;
    ToggleMathToolbar(tag);
}

void ToggleMathToolbar(const char* tag) {
    // After a reset both are NOT_YET, so a toggle before the first caret report does nothing.
    if (caret_state == toolbar_state) return;
    Shell_Post("INFO: Toggle Math Toolbar in at ", tag, LKD_KIND_RUN);
    Shell_Post("INFO: Toggle Math Toolbar in to ", caret_state == IN_MATH ? "Math" : "Text", LKD_KIND_RUN);
    const int latex_bar = GetCustomInt("LaTeXBarID");
    const int math_bar = GetCustomInt("MathBarID");
    if (latex_bar == 0 || math_bar == 0) {
        Shell_Post("WARNING: Can't retrieve ",
                   latex_bar != 0 ? "MathBarID" : math_bar != 0 ? "LaTeXBarID" : "LaTeXBarID and MathBarID",
                   LKD_KIND_WARNING);
        return;
    }
    // Stored only once both slots are known; stored earlier, the comparison at the top would block
    // the retry.
    toolbar_state = caret_state;
    if (caret_state == IN_MATH)
        ToggleBar(math_bar, latex_bar);
    else
        ToggleBar(latex_bar, math_bar);
}
