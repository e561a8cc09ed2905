/*
 * Collects the system's font face names, then runs a script procedure once for each with the name
 * as a UTF-8 string on the operand stack.
 */
#include "shell/gui/font_faces.h"

#include <wx/fontenum.h>

#include "ps/errors.h"
#include "ps/opstack.h"

int32_t FontFaceForAll(int fixed_only, const PSObject& procedure, PSExecFrame* frame) {
    const wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, fixed_only != 0);
    for (const wxString& face : faces) {
        if (PS_push_string(face.utf8_str().data(), 1)) return PSE_stackoverflow;
        const int32_t result = PS_execobject(procedure, frame);
        // Leaving through exit is success.
        if (result == PSE_invalidexit) return 0;
        if (result) return result;
    }
    return 0;
}
