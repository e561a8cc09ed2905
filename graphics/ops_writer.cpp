// The writer's operators of the graphics family.
#include "graphics/ops_support.h"
#include "graphics/writer_link.h"

GraphicsWriterLink Graphics_WriterLink = {nullptr, nullptr, nullptr};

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
int32_t save_object(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject object = PS_top();
    --PS_ocount;
    PS_push_int(Graphics_WriterLink.save_object ? Graphics_WriterLink.save_object(object) : 0);
    return 0;
}

// number PDFWrite.RegisterAnnotation -
int32_t register_annotation(GraphCall& call) {
    int32_t number;
    if (int32_t e = pop_integer(call, &number)) return e;
    if (Graphics_WriterLink.register_annotation) Graphics_WriterLink.register_annotation(number, 0);
    return 0;
}

}  // namespace

int32_t OPG_writer_group(int id, GraphCall& call) {
    switch (id) {
    case 138: return page_object(call);
    case 139: return save_object(call);
    case 140: return register_annotation(call);
    default: return OPG_NOT_HERE;
    }
}
