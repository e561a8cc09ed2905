/*
 * Builds the table of operator families on the first call and returns the same one afterwards. A
 * row's position is part of its operators' values, so moving a row renumbers them: index 24 of row
 * 2 is 2 x 256 + 24 = 536.
 */
#include "apps/sevok/sevok_families.h"

#include "apps/sevok/sevok_dvi_view_family.h"
#include "apps/sevok/sevok_gui_family.h"
#include "apps/sevok/sevok_psedit_family.h"
#include "dvi/preview/preview_family.h"
#include "dvi/texpk/texpk_family.h"
#include "fontconv/convert/ttf_family.h"
#include "graphics/graphics_family.h"
#include "shell/pswin/pswin_family.h"

namespace {

PSOpFamily table[SEVOK_FAMILY_ROWS + 1];

}  // namespace

PSOpFamily* Sevok_FamilyTable() {
    static bool filled = false;
    if (filled) return table;
    filled = true;
    table[0] = PSOpFamily{};
    table[1] = TeXView_Family();
    table[2] = SevokDVIView_Family();
    table[3] = PSWin_Family;
    table[4] = SevokGui_Family();
    table[5] = PSGraph_Family;
    table[6] = TeXPK_Family();
    table[7] = TTF_Family();
    table[8] = SevokEdit_Family();
    table[SEVOK_FAMILY_ROWS] = PSOpFamily{};
    return table;
}
