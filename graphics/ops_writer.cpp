// The writer's operators of the graphics family.
#include <string>
#include <vector>

#include "graphics/ops_support.h"
#include "graphics/pdfmark_forms.h"
#include "graphics/writer_link.h"
#include "ps/names.h"
#include "ps/safe_mode.h"

GraphicsWriterLink Graphics_WriterLink = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
void (*Graphics_MarkObserver)(const char* kind, const PSObject* pairs, int count) = nullptr;

namespace {

int32_t pop_integer(GraphCall& call, int32_t* value) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_INTEGER) return call.fail(PSE_typecheck);
    *value = PS_top().value.integer;
    --PS_ocount;
    return 0;
}

// page PDFWrite.PageObject number
int32_t page_object(GraphCall& call) {
    int32_t page;
    if (int32_t e = pop_integer(call, &page)) return e;
    PS_push_int(Graphics_WriterLink.page_object ? Graphics_WriterLink.page_object(page) : 0);
    return 0;
}

// any PDFWrite.SaveObject number
// The object goes into the file as it stands (an action, a script): the
// program's prolog may write one, document content may not.
int32_t save_object(GraphCall& call) {
    if (int32_t e = PS_SafeCheck()) return call.fail(e);
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject object = PS_top();
    --PS_ocount;
    PS_push_int(Graphics_WriterLink.save_object ? Graphics_WriterLink.save_object(object) : 0);
    return 0;
}

// number PDFWrite.RegisterAnnotation -
int32_t register_annotation(GraphCall& call) {
    if (int32_t e = PS_SafeCheck()) return call.fail(e);
    int32_t number;
    if (int32_t e = pop_integer(call, &number)) return e;
    if (Graphics_WriterLink.register_annotation) Graphics_WriterLink.register_annotation(number, 0);
    return 0;
}

// Index of the topmost mark, -1 when there is none.
int find_mark() {
    for (int i = PS_ocount - 1; i >= 0; --i)
        if (PS_typeof(PS_ostack[i]) == PS_MARK) return i;
    return -1;
}

// mark key value ... name [bool] svgmark -
int32_t svgmark(GraphCall& call) {
    const int mark = find_mark();
    if (mark < 0) return call.fail(PSE_unmatchedmark);
    int top = PS_ocount - 1;
    int mode = 0;
    if (top > mark && PS_typeof(PS_ostack[top]) == PS_BOOLEAN) mode = PS_ostack[top--].value.word ? 1 : -1;
    if (top <= mark) return call.fail(PSE_stackunderflow);
    if (PS_typeof(PS_ostack[top]) != PS_NAME) return call.fail(PSE_typecheck);
    const std::string element = PS_namestring(static_cast<int32_t>(PS_ostack[top].value.word));
    // The pairs leave the stack before any of their procedures runs.
    const std::vector<PSObject> pairs(PS_ostack + mark + 1, PS_ostack + top);
    PS_ocount = mark;
    if (!Graphics_WriterLink.svg_mark) return 0;
    if (int32_t e = Graphics_WriterLink.svg_mark(element.c_str(), pairs.data(), static_cast<int>(pairs.size()), mode,
                                                 call.frame))
        return call.fail(e);
    return 0;
}

// mark key value ... /Start|/Next|/End|/Params svgframe -
int32_t svgframe(GraphCall& call) {
    const int mark = find_mark();
    if (mark < 0) return call.fail(PSE_unmatchedmark);
    const int top = PS_ocount - 1;
    if (top <= mark) return call.fail(PSE_stackunderflow);
    if (PS_typeof(PS_ostack[top]) != PS_NAME) return call.fail(PSE_typecheck);
    const std::string command = PS_namestring(static_cast<int32_t>(PS_ostack[top].value.word));
    const std::vector<PSObject> pairs(PS_ostack + mark + 1, PS_ostack + top);
    PS_ocount = mark;
    if (Graphics_WriterLink.svg_frame)
        Graphics_WriterLink.svg_frame(command.c_str(), pairs.data(), static_cast<int>(pairs.size()));
    return 0;
}

// A form's name: {name} as /_objdef and /SP give it, or a bare name;
// empty for anything else.
std::string form_name(const PSObject& o) {
    const PSObject* name = &o;
    if (PS_typeof(o) == PS_ARRAY && o.length == 1 && o.value.array) name = &o.value.array[0];
    if (PS_typeof(*name) != PS_NAME) return {};
    return PS_namestring(static_cast<int32_t>(name->value.word));
}

// The form a /BP defines: the value of its /_objdef.
std::string defined_form(const std::vector<PSObject>& pairs) {
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (PS_typeof(pairs[i]) == PS_NAME &&
            std::string(PS_namestring(static_cast<int32_t>(pairs[i].value.word))) == "_objdef")
            return form_name(pairs[i + 1]);
    return {};
}

// mark key value ... name pdfmark -: what no document writer takes is
// dropped, as a printer's interpreter drops it. The named pictures of /BP,
// /EP and /SP are drawn for every device (graphics/pdfmark_forms.h).
int32_t pdfmark(GraphCall& call) {
    const int mark = find_mark();
    if (mark < 0) return call.fail(PSE_unmatchedmark);
    const int top = PS_ocount - 1;
    if (top <= mark) return call.fail(PSE_stackunderflow);
    if (PS_typeof(PS_ostack[top]) != PS_NAME) return call.fail(PSE_typecheck);
    const std::string kind = PS_namestring(static_cast<int32_t>(PS_ostack[top].value.word));
    const std::vector<PSObject> pairs(PS_ostack + mark + 1, PS_ostack + top);
    PS_ocount = mark;
    if (kind == "BP") PdfmarkForms_Begin(defined_form(pairs));
    if (kind == "EP") PdfmarkForms_End();
    if (kind == "SP" && !pairs.empty()) PdfmarkForms_Show(form_name(pairs[0]));
    if (Graphics_MarkObserver) Graphics_MarkObserver(kind.c_str(), pairs.data(), static_cast<int>(pairs.size()));
    if (Graphics_WriterLink.pdf_mark)
        Graphics_WriterLink.pdf_mark(kind.c_str(), pairs.data(), static_cast<int>(pairs.size()));
    return 0;
}

}  // namespace

int32_t OPG_writer_group(int id, GraphCall& call) {
    switch (id) {
    case 138: return page_object(call);
    case 139: return save_object(call);
    case 140: return register_annotation(call);
    case 147: return svgmark(call);
    case 149: return svgframe(call);
    case 153: return pdfmark(call);
    default: return OPG_NOT_HERE;
    }
}
