/*
 * Fills one static table with the operator families on the first request and hands out the same
 * pointer from then on; a row's place is its family number, so moving a row changes the codes of
 * its operators.
 */
#include "apps/marlet/marlet_families.h"

#include "apps/marlet/graph_family.h"
#include "apps/marlet/gui_family.h"
#include "apps/marlet/window_conf_family.h"
#include "editor/psedit_family.h"
#include "fontconv/convert/ttf_family.h"
#include "shell/pswin/pswin_family.h"

namespace {

PSOpFamily table[MARLET_FAMILY_ROWS + 1];

}  // namespace

PSOpFamily* Marlet_FamilyTable() {
    static bool filled = false;
    if (filled) return table;
    filled = true;
    table[0] = PSOpFamily{};
    table[1] = WinConf_Family();
    table[2] = PSWin_Family;
    table[3] = MarletGui_Family();
    table[4] = PSEdit_Family;
    table[5] = MarletGraph_Family();
    table[6] = TTF_Family();
    table[MARLET_FAMILY_ROWS] = PSOpFamily{};
    return table;
}
