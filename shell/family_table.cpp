#include "shell/family_table.h"

#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_family.h"
#include "dvi/texpk/texpk_family.h"
#include "editor/psedit_family.h"
#include "fontconv/convert/ttf_family.h"
#include "graphics/graphics_family.h"
#include "shell/gui/gui_family.h"
#include "shell/gui/math_toolbar.h"
#include "shell/pswin/pswin_family.h"
#include "shell/tex_link_hooks.h"

namespace {

PSOpFamily table[APP_FAMILY_ROWS + 1];

// The word processor's GUI family also swaps its math and LaTeX toolbars
// as the caret on the page enters and leaves formulas.
int gui_init() {
    const int result = PSGui_Init();
    Preview.shell.math_caret = Set_Math_Caret;
    return result;
}

}  // namespace

PSOpFamily* App_FamilyTable() {
    static bool filled = false;
    if (filled) return table;
    filled = true;
    table[0] = PSOpFamily{};
    table[1] = TeX_Link_Family();
    table[2] = TeXView_Family();
    table[3] = DVI_View_Family();
    table[4] = PSWin_Family;
    table[5] = PSGui_Family;
    table[5].init = gui_init;
    table[6] = PSEdit_Family;
    table[7] = PSGraph_Family;
    table[8] = TeXPK_Family();
    table[9] = TTF_Family();
    table[APP_FAMILY_ROWS] = PSOpFamily{};
    return table;
}
