// Device text: one 1000-point font drawn under the font matrix and CTM.
#include <cstring>
#include <string>

#include <wx/fontenum.h>

#include "graphics/drivers/wx/wxgc_state.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"

int WXGC_SelectFont() {
    const FontRecord* record = PS_GState.font;
    if (!record) return 1;
    std::string name = record->face_name ? record->face_name : "";
    // "_Vendor_Face": the part before the second '_' only tags the font.
    if (!name.empty() && name[0] == '_') {
        const std::size_t next = name.find('_', 1);
        name = next == std::string::npos ? "" : name.substr(next + 1);
    }
    WXGC_Log("INFO: WXGC_SelectFont ", name.c_str());
    const bool valid = !name.empty() && wxFontEnumerator::IsValidFacename(wxString::FromUTF8(name));
    WXGC_Log(valid ? "WARNING: Valid family name: " : "ERROR: Invalid family name: ", name.c_str());
    // A face the toolkit knows is asked for by name; any other falls back
    // to the default family rather than to whatever the toolkit guesses.
    wxFontInfo info(1000);
    info.Family(wxFONTFAMILY_DEFAULT).Style(wxFONTSTYLE_NORMAL).Weight(wxFONTWEIGHT_NORMAL);
    if (valid) info.FaceName(wxString::FromUTF8(name));
    WXGC_State.font = wxFont(info);
    WXGC_Log("INFO: Selected font: ", WXGC_State.font.GetNativeFontInfoDesc().utf8_str());
    WXGC_Log("INFO: Selected font: ", WXGC_State.font.GetNativeFontInfoUserDesc().utf8_str());
    return 1;
}

int WXGC_TextOut(float x, float y, const char* bytes, int length, float, float) {
    WXGCState& s = WXGC_State;
    if (!s.context) return 0;
    if (!s.font.IsOk() || !bytes || length <= 0) return 1;
    const wxString text(bytes, wxConvISO8859_1, static_cast<size_t>(length));
    s.context->SetFont(s.font, s.colour);
    s.context->PushState();
    // Text space of the 1000-point font (y down in the toolkit) to device
    // units: flip, font matrix, CTM.
    // Matrix_Concat(m, n) makes n act before m.
    const Matrix flip{1, 0, 0, -1, 0, 0};
    Matrix m = PS_GState.CTM;
    Matrix_Concat(&m, &PS_GState.font_matrix);
    Matrix_Concat(&m, &flip);
    wxGraphicsMatrix text_matrix = WXGC_Matrix(m);
    s.context->ConcatTransform(text_matrix);
    text_matrix.Invert();
    double tx = x, ty = y;
    text_matrix.TransformPoint(&tx, &ty);
    // The toolkit places the top of the text; the point is on the baseline.
    double width = 0, height = 0, descent = 0, leading = 0;
    s.context->GetTextExtent(text, &width, &height, &descent, &leading);
    s.context->DrawText(text, tx, ty - (height - descent));
    s.context->PopState();
    return 1;
}
