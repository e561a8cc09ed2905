// Filling with a shading pattern.
#include "graphics/shading_pattern.h"

#include "graphics/gstate.h"
#include "graphics/shading.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

constexpr const char* SHADING_FILL_ERROR = "fill ERROR: ";

int32_t pattern_problem(const char* what) {
    PS_Message(SHADING_FILL_ERROR, what);
    return PSE_undefinedresult;
}

}  // namespace

int32_t ShadingPattern_Fill(const PSObject& pattern, int rule) {
    static const PSKey shading_key = PS_intern("Shading", 0);
    static const PSKey implementation_key = PS_intern("Implementation", 0);
    // The pattern must already be known to be a dictionary. Every check comes before PS_gsave, so
    // a failed one can return at once with no graphics state to pop.
    const PSObject* shading = PS_lookup(pattern.value.dict, shading_key);
    if (!shading) return pattern_problem("Missing required keyword in pattern dictionary");
    if (PS_typeof(*shading) != PS_DICT) return pattern_problem("Bad object type in pattern dictionary");
    const PSObject* implementation = PS_lookup(pattern.value.dict, implementation_key);
    if (!implementation) return pattern_problem("Missing required keyword in pattern dictionary");
    const GState* pattern_space = GState_Of(*implementation);
    if (!pattern_space) return pattern_problem("Bad object type in pattern dictionary");

    if (!PS_gsave()) return PSE_limitcheck;
    // Path points are fixed in device space when they are built, so replacing the CTM moves only
    // the shading and not the area being filled.
    PS_GState.CTM = pattern_space->CTM;
    int32_t result = PS_clip(rule);
    if (result == 0) {
        PS_newpath();
        // A shading that does not parse leaves the area unpainted; the fill
        // itself does not fail for it.
        PS_shfill(*shading);
    }
    // This is reached after a failed clip too, which keeps the save paired and brings back the
    // caller's path, clip and CTM before the clip's error is returned.
    PS_grestore();
    return result;
}
