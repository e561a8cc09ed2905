/*
 * Checks a GUI operator's operands, first their number and then their types.
 */
#include "shell/gui/gui_call.h"

namespace {

bool accepts(int wanted, int type) {
    if (wanted == GUI_TEXT) return type == PS_STRING || type == PS_UNICODESTRING;
    return wanted == type;
}

}  // namespace

int32_t GuiCall::need(std::initializer_list<int> types) const {
    const int n = static_cast<int>(types.size());
    if (count < n) return PSE_stackunderflow;
    // Depth counts from the top: of three listed types, the first is tested at depth 2.
    int depth = n - 1;
    for (int wanted : types) {
        if (!accepts(wanted, type(depth))) return PSE_typecheck;
        --depth;
    }
    return 0;
}
