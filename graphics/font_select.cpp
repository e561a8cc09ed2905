// Font selection: setfont, the native selection, currentfont and font names.
#include <cstring>
#include <string>

#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/matrix_array.h"
#include "graphics/ops_support.h"
#include "graphics/report.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/scanner.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

namespace {

// Returns the error id so that each check in PS_setfont can report and leave in one statement.
int32_t setfont_error(const char* reason) {
    Graphics_Report("setfont error ", reason);
    return PSE_invalidfont;
}

// The one currentfont copy: a dictionary outside the VM (so no restore
// takes it away) and its FontMatrix array.
PSDict* copy_dict = nullptr;
// Allocated once, at the first copy, and refilled by each later call that builds one.
PSObject* copy_matrix = nullptr;

}  // namespace

// Matrix and record are worked out in locals first, and the graphics state is written after the
// last check, so a failed setfont leaves the old font selected. A null font fails at the first
// lookup.
int32_t PS_setfont(PSDict* font) {
    PSObject* m = Font_Lookup(font, "FontMatrix");
    if (!m) return setfont_error("No font Matrix");
    Matrix matrix;
    if (Matrix_FromArray(*m, &matrix) != 0) return setfont_error("Invalid FontMatrix");
    PSObject* fid = Font_Lookup(font, "FID");
    if (!fid) return setfont_error("No FID object");
    FontRecord* record = Font_RecordOf(*fid);
    if (!record) return setfont_error("Wrong Type of FID object");
    PS_GState.font = record;
    PS_GState.font_matrix = matrix;
    PS_GState.currentfont = PS_dictobject(font);
    PS_GState.root_font = PS_GState.currentfont;
    PS_Graphics.font_changed = true;
    return 0;
}

void Font_SetCurrent(FontRecord* record, const Matrix* matrix) {
    // Dropped before the early return below, so that PS_currentfont builds its answer from the
    // record even when the record itself did not change.
    PS_GState.currentfont = PS_make_null();
    if (record == PS_GState.font && matrix->a == PS_GState.font_matrix.a && matrix->d == PS_GState.font_matrix.d)
        return;
    PS_GState.font = record;
    PS_GState.font_matrix = *matrix;
    PS_Graphics.font_changed = true;
}

PSDict* PS_currentfont() {
    // A font chosen through PS_setfont is returned as the program's own dictionary; the copy below
    // serves selections made through Font_SetCurrent.
    if (PS_typeof(PS_GState.currentfont) == PS_DICT) return PS_GState.currentfont.value.dict;
    FontRecord* r = PS_GState.font;
    if (!r || !r->dict) return nullptr;
    if (!copy_matrix) {
        copy_matrix = static_cast<PSObject*>(pellix::xmalloc(6 * sizeof(PSObject), "currentfont"));
        if (!copy_matrix) return nullptr;
    }
    // The extra entry is for FontMatrix, which the font's dictionary may lack: 12 entries need
    // room for 13.
    if (!copy_dict || copy_dict->maxlength < r->dict->length + 1) {
        // An earlier copy may still be referred to by the program: it is
        // left as it stands rather than freed.
        copy_dict = PS_newdynadict(r->dict->length + 1);
        if (!copy_dict) return nullptr;
    }
    // Empties the reused copy, so that keys of the font copied before do not remain.
    copy_dict->length = 0;
    PS_dictinorder(r->dict);
    for (int32_t i = 0; i < r->dict->length; ++i)
        PS_def(copy_dict, r->dict->entries[i].key, r->dict->entries[i].value);
    float values[6];
    Matrix_ToValues(PS_GState.font_matrix, values);
    for (int i = 0; i < 6; ++i) copy_matrix[i] = PS_make_real(values[i]);
    PSObject array = PS_make(PS_ARRAY | PS_GLOBAL, 6);
    array.value.array = copy_matrix;
    // Defined after the entries are copied, so the current matrix replaces the one that came from
    // the font's dictionary.
    PS_def(copy_dict, PS_intern("FontMatrix", 0), array);
    return copy_dict;
}

// FontInfo's FullName is preferred and FontName is the fallback. A FullName that is a name object
// is used unchanged. One that is a string is cut to 127 characters and its spaces become hyphens,
// so (Times New Roman) gives "Times-New-Roman".
const char* Font_GetName(PSDict* font) {
    static std::string text;
    PSObject* info = Font_Lookup(font, "FontInfo");
    if (info && PS_typeof(*info) == PS_DICT) {
        PSObject* full = Font_Lookup(info->value.dict, "FullName");
        if (full && PS_typeof(*full) == PS_NAME) {
            text = PS_namestring(static_cast<int32_t>(full->value.word));
            return text.c_str();
        }
        if (full && PS_typeof(*full) == PS_STRING) {
            text.assign(full->value.string, full->length < 127 ? full->length : 127);
            for (auto& c : text)
                if (c == ' ') c = '-';
            return text.c_str();
        }
    }
    PSObject* name = Font_Lookup(font, "FontName");
    if (!name || PS_typeof(*name) != PS_NAME) return nullptr;
    text = PS_namestring(static_cast<int32_t>(name->value.word));
    return text.c_str();
}

void PS_APPsetfont(FontRecord* record, const Matrix* matrix) {
    // At depth 0 the font is selected at once. Inside a procedure body the selection has to wait
    // until the body runs, so its operands and operator are pushed instead.
    if (PS_ScanDepth() == 0) {
        Font_SetCurrent(record, matrix);
        return;
    }
    PSObject fid = PS_make(PS_EXTENDED);
    fid.value.dict = &record->header;
    // Carries the record's global mark over to the object that refers to it.
    if (record->header.flags & PS_DICT_GLOBAL) fid.type |= PS_GLOBAL;
    PS_push(fid);
    PSObject array = PS_newarray(6);
    float values[6];
    Matrix_ToValues(*matrix, values);
    if (!array.value.array || Matrix_ToArray(&array, values) != 0)
        Graphics_Report("ERROR: PS_APPsetfont: ", "error in storematrix");
    PS_push(array);
    // Pushed last because the body runs in order and the operator needs the record and the matrix
    // before it.
    PS_push(PS_make_name(PS_intern(".app.setfont", 0), true));
}
