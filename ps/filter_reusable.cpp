// ReusableStreamDecode: the whole decoded data read at once into memory,
// so that it can be read again from any position.
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/filter_codec.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace pellix::ps;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes* data_of(const PSStream* s) { return static_cast<Bytes*>(s->private_data); }

int reusable_seek(PSStream* s, int32_t offset) {
    Bytes* data = data_of(s);
    if (offset < 0) offset = 0;
    if (offset > static_cast<int32_t>(data->size())) offset = static_cast<int32_t>(data->size());
    s->cur = data->data() + offset;
    return 0;
}

int reusable_close(PSStream* s) {
    delete data_of(s);
    s->private_data = nullptr;
    return 0;
}

// The filter or filters of the dictionary's Filter entry applied to the
// source, each owning the one before; the result replaces the source on
// the stack.
int32_t apply_filters(const PSDict* dict, const PSObject& filters, bool close_source) {
    static int32_t parms_key = PS_intern("DecodeParms", 0);
    const PSObject* parms = PS_lookup(dict, parms_key);
    bool many = PS_typeof(filters) == PS_ARRAY || PS_typeof(filters) == PS_PACKEDARRAY;
    uint32_t n = many ? filters.length : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const PSObject& name = many ? filters.value.array[i] : filters;
        if (PS_typeof(name) != PS_NAME) return PSE_typecheck;
        const PSObject* p = parms;
        if (p && (PS_typeof(*p) == PS_ARRAY || PS_typeof(*p) == PS_PACKEDARRAY))
            p = i < p->length ? &p->value.array[i] : nullptr;
        PSStream* previous = nullptr;
        if (PS_typeof(PS_top()) == PS_FILE && PS_streamof(PS_top(), &previous)) previous = nullptr;
        if (p && PS_typeof(*p) == PS_DICT && PS_push(*p)) return PSE_stackoverflow;
        bool raised = false;
        if (int32_t error = Filter_Make(static_cast<int32_t>(name.value.word), nullptr, &raised)) return error;
        PSStream* made = nullptr;
        if (PS_ocount < 1 || PS_typeof(PS_top()) != PS_FILE || PS_streamof(PS_top(), &made)) return PSE_unregistered;
        bool owned = i > 0 || close_source;
        if (owned && previous && !made->source_to_close) made->source_to_close = PS_fileindex(previous) + 1;
    }
    return 0;
}

}  // namespace

// source [dict] /ReusableStreamDecode filter file
int32_t Filter_NewReusableStreamDecode(PSStream* s) {
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops)) return error;
    int close_source = 0;
    if (int32_t error = Filter_CloseSource(ops.dict, &close_source)) return error;
    const PSObject* filters = ops.dict ? PS_lookup(ops.dict, PS_intern("Filter", 0)) : nullptr;

    int count = PS_ocount;
    PS_ocount -= ops.used;
    PS_push(ops.source);
    if (filters) {
        if (int32_t error = apply_filters(ops.dict, *filters, close_source != 0)) {
            PS_ocount = count;
            return error;
        }
    }
    PSObject chain = PS_top();
    bool made_here = filters != nullptr;
    int index = 0, close_index = 0;
    int32_t error = Prepare_FilterSource(chain, &index, &close_index, s->name);
    PS_ocount = count;
    if (error) return error;
    // Filters made here are owned; so is a helper slot over a string or
    // procedure. A file given by the caller is closed only on request.
    Filter_BindSource(s, index, made_here ? index + 1 : close_index, close_source != 0);

    auto* data = new Bytes;
    PSStream* source = PS_fileptr(index);
    while (Filter_SourceReady(source)) {
        data->insert(data->end(), source->cur, source->end);
        source->cur = source->end;
    }
    s->flags = PS_STREAM_NOWRITE;
    s->private_data = data;
    s->start = s->cur = data->data();
    s->end = s->start + data->size();
    s->position_base = static_cast<int32_t>(data->size());
    s->seek = reusable_seek;
    s->close = reusable_close;
    PS_ocount -= ops.used;
    return 0;
}

int32_t Filter_BytesAvailable(const PSStream* s) {
    if (s->close != reusable_close) return -1;
    return static_cast<int32_t>(s->end - s->cur);
}
