#include "tools/psrender/render_family.h"

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"

namespace {

const PSOpName names[] = {{0, ".outputpage"}, {1, ".erasepage"}, {2, ".pagesize"}, {0, nullptr}};

RenderPageHook page_hook = nullptr;
RenderEraseHook erase_hook = nullptr;
RenderPageSizeHook page_size_hook = nullptr;

bool is_number(const PSObject& o) { return PS_typeof(o) == PS_INTEGER || PS_typeof(o) == PS_REAL; }

// width height .pagesize bool
int32_t page_size(PSExecFrame* frame, PSObject* op) {
    if (PS_ocount < 2) return PS_raise(PSE_stackunderflow, frame, op, PS_ocount);
    if (!is_number(PS_top(0)) || !is_number(PS_top(1))) return PS_raise(PSE_typecheck, frame, op, PS_ocount);
    const double height = PS_pop_number(".pagesize");
    const double width = PS_pop_number(".pagesize");
    PS_push_bool(page_size_hook && page_size_hook(width, height));
    return 0;
}
int pages = 0;

// The kernel leaves row 0 of a family out of systemdict; define whatever
// of ours it left out.
int init() {
    for (int f = 0; f < PS_FamilyCount; ++f) {
        if (PS_Families[f].names != names) continue;
        for (const PSOpName* row = names; row->name; ++row) {
            const PSKey key = PS_intern(row->name, 0);
            if (PS_lookup(PS_systemdict, key)) continue;
            if (!PS_def(PS_systemdict, key, PS_make_operator(static_cast<uint32_t>(f) * 256 + row->index))) return 1;
        }
    }
    return 0;
}

int32_t dispatch(int id, PSExecFrame* frame, PSObject* op) {
    switch (id) {
    case 0:
        ++pages;
        if (page_hook) page_hook(pages);
        if (erase_hook) erase_hook();
        // Each page of the document gets the whole time limit. A page that
        // ran out of time keeps the record for the tool to report: nothing
        // of the document runs after it.
        if (!PS_ContentTimedOut()) PS_ResetContentTime();
        return 0;
    case 1:
        if (erase_hook) erase_hook();
        return 0;
    case 2:
        return page_size(frame, op);
    default:
        return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    }
}

}  // namespace

const PSOpFamily RenderFamily = {names, init, dispatch, nullptr, nullptr, nullptr};

void RenderFamily_SetPageHook(RenderPageHook hook) { page_hook = hook; }
void RenderFamily_SetEraseHook(RenderEraseHook hook) { erase_hook = hook; }
void RenderFamily_SetPageSizeHook(RenderPageSizeHook hook) { page_size_hook = hook; }
int RenderFamily_Pages() { return pages; }
