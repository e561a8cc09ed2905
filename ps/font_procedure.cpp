#include "ps/font_procedure.h"

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/safe_mode.h"

namespace {

// Outside a document each run has a clock of its own; a font whose
// procedure ran past the limit there runs none again, so that a font of
// a thousand looping glyphs does not take a thousand limits.
const PSDict* font_past_its_limit = nullptr;

}  // namespace

int32_t PS_RunFontProcedure(const PSObject& procedure, PSDict* font) {
    const bool in_document = PS_SafeMode();
    if (!in_document && font && font == font_past_its_limit) return PSE_interrupt;
    const int scope = PS_BeginDocument();
    if (!in_document) PS_ResetContentTime();
    const int content = PS_BeginContent();
    PS_begin(PS_systemdict);
    if (font) PS_begin(font);
    const int32_t error = PS_execobject(procedure, nullptr);
    if (font) PS_end();
    PS_end();
    PS_EndContent(content);
    if (!in_document && PS_ContentTimedOut()) font_past_its_limit = font;
    PS_EndDocument(scope);
    return error;
}
