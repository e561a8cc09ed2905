#include "apps/sevok/sevok_dvi_view_family.h"

#include "apps/sevok/forward_search.h"
#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/family_call.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

enum : int {
    OP_ATOMICREGION = 8,
    OP_MISSPELLEDREGION = 9,
    OP_HYPERLINK = 10,
    OP_SEARCHSRCINFO = 19,
    OP_EXPORT = 24,
    OP_WITH_CATCODES = 27,
};

void push_name(const char* name) { PS_push(PS_make_name(PS_intern(name, 1), false)); }

// col line file dvi.searchsrcinfo page line col status /point | /nosrcinfo |
// /nofile: the forward search. The page holding the place is shown with
// the caret on it; status 1 when the caret was placed, 0 when the page
// shows no typeset character of that line.
int32_t search_source_info(PSExecFrame* frame, PSObject* op) {
    const FamilyCall c{frame, op, PS_ocount};
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_STRING})) return c.fail(e);
    const int column = c.integer(2), line = c.integer(1);
    const std::string file = c.text(0);
    sevok::SourcePlace shown;
    const sevok::SourcePlaceResult result = sevok::Show_Source_Place(file, line, column, &shown);
    if (result == sevok::SourcePlaceResult::NoDocument) return c.fail(PSE_rangecheck);
    c.pop(3);
    if (result == sevok::SourcePlaceResult::NoSourceInfo) {
        push_name("nosrcinfo");
        return 0;
    }
    if (result == sevok::SourcePlaceResult::NoFile) {
        push_name("nofile");
        return 0;
    }
    PS_push_int(shown.page);
    PS_push_int(shown.line);
    PS_push_int(shown.column);
    PS_push_int(shown.line > 0 ? 1 : 0);
    push_name("point");
    return 0;
}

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
    case OP_SEARCHSRCINFO: return search_source_info(frame, op);
    default: return DVI_Operators(index, frame, op);
    }
}
