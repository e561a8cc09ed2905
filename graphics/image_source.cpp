// Image data sources: procedures, strings and files, each read as a stream.
#include <cstring>

#include "graphics/image.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "ps/vm.h"

namespace {

// The procedure lives in state[0..1] of its slot.
void keep_procedure(PSStream* s, const PSObject& proc) {
    static_assert(sizeof(PSObject) <= 2 * sizeof(intptr_t));
    std::memcpy(&s->state[0], &proc, sizeof proc);
}

PSObject procedure_of(const PSStream* s) {
    PSObject proc;
    std::memcpy(&proc, &s->state[0], sizeof proc);
    return proc;
}

void end_of_data(PSStream* s) {
    s->start = s->cur = s->end = s->buffer;
    s->end_of_data = 1;
}

// Each refill runs the procedure once and reads the string it leaves; an
// empty string ends the data, as does a failing procedure (reported where
// it failed) or any other result.
int procedure_refill(PSStream* s) {
    if (s->end_of_data) {
        end_of_data(s);
        return -1;
    }
    const int height = PS_ocount;
    const int32_t error = PS_execobject(procedure_of(s), nullptr);
    if (error != 0) {
        PS_handleerror(error);
        PS_ocount = height;
        end_of_data(s);
        return -1;
    }
    if (PS_ocount <= height || PS_typeof(PS_top()) != PS_STRING) {
        PS_Message("image: ", "data source procedure must return a string");
        PS_ocount = height;
        end_of_data(s);
        return -1;
    }
    const PSObject data = PS_top();
    PS_ocount = height;
    if (data.length == 0) {
        end_of_data(s);
        return -1;
    }
    s->start = s->cur = reinterpret_cast<unsigned char*>(data.value.string);
    s->end = s->start + data.length;
    s->position_base += static_cast<int32_t>(data.length);
    return 0;
}

int32_t procedure_stream(const PSObject& proc, const char* name, int* index) {
    const int slot = PS_newfile(name);
    if (slot < 0) return PSE_limitcheck;
    PSStream* s = PS_fileptr(slot);
    s->level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s->flags = PS_STREAM_NOWRITE;
    s->name = const_cast<char*>(name);
    s->refill = procedure_refill;
    keep_procedure(s, proc);
    *index = slot;
    return 0;
}

bool is_procedure(const PSObject& o) {
    return (PS_typeof(o) == PS_ARRAY || PS_typeof(o) == PS_PACKEDARRAY) && PS_isexec(o);
}

}  // namespace

int32_t Image_BindSource(const PSObject& source, int* index, int* close_flag, const char* name) {
    *close_flag = 0;
    if (is_procedure(source)) {
        if (int32_t e = procedure_stream(source, name, index)) return e;
        *close_flag = 1;
        return 0;
    }
    if (PS_typeof(source) == PS_STRING) {
        if (int32_t e = PS_stringfile(reinterpret_cast<const unsigned char*>(source.value.string),
                                      static_cast<int32_t>(source.length), index))
            return e;
        *close_flag = 1;
        return 0;
    }
    if (PS_typeof(source) == PS_FILE) {
        PSStream* stream = nullptr;
        if (int32_t e = PS_streamof(source, &stream)) return e;
        *index = PS_fileindex(stream);
        return 0;
    }
    return PSE_typecheck;
}

void Image_CloseSources(ImageRecord* image) {
    for (int i = 0; i < IMAGE_MAX_SOURCES; ++i) {
        if (image->close_flags[i]) PS_closefile(image->source_files[i]);
        image->close_flags[i] = 0;
    }
}
