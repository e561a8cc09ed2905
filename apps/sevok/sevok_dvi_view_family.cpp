/*
 * Passes the preview's DVI operators through, except five that raise "unregistered". Those keep
 * their rows in the names table, so the other operators keep their indexes.
 */
#include "apps/sevok/sevok_dvi_view_family.h"

#include "dvi/preview/dvi_view_family.h"
#include "ps/errors.h"
#include "ps/opstack.h"

namespace {

// Indexes into DVI_OpNames; they must change whenever its order does.
enum : int {
    OP_ATOMICREGION = 8,
    OP_MISSPELLEDREGION = 9,
    OP_HYPERLINK = 10,
    OP_EXPORT = 24,
    OP_WITH_CATCODES = 27,
};

}  // namespace

PSOpFamily SevokDVIView_Family() {
    return {DVI_OpNames, DVI_Operators_Init, SevokDVIView_Dispatch, nullptr, nullptr, nullptr};
}

int32_t SevokDVIView_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    switch (index) {
    case OP_ATOMICREGION:
    case OP_MISSPELLEDREGION:
    case OP_HYPERLINK:
    case OP_EXPORT:
    case OP_WITH_CATCODES: return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    default: return DVI_Operators(index, frame, op);
    }
}
