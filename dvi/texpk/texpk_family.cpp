/*
 * Decodes a whole PK packet at the moment the stream is created, then presents the finished raster
 * as a read buffer that is already full. TeXPK_Dispatch checks the operand and hands its stream to
 * TeXPKDecode, which takes a slot and lets the glyph decoder pull bytes through next_source_byte.
 * Small rasters are copied into the slot's own buffer, larger ones into a heap block that
 * close_raster releases.
 */
#include "dvi/texpk/texpk_family.h"

#include <cstring>

#include "dvi/pk_glyph.h"
#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/opstack.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

const PSOpName PS_TeXPKNames[] = {{1, "/TeXPKDecode"}, {0, nullptr}};

namespace {

// Reads through the source stream's own cursor, so the source is left just after the last byte the
// decoder asked for.
int next_source_byte(void* context) {
    auto* s = static_cast<PSStream*>(context);
    return s->cur < s->end ? *s->cur++ : PS_getc(s);
}

// A raster too large for the slot's buffer lives in its own block,
// freed with the stream.
int close_raster(PSStream* s) {
    // The pointer is null when the raster sits in the slot's buffer, and it is cleared after the
    // free so that a second close does nothing.
    if (s->private_data) pellix::xfree(s->private_data, "TeXPkDecode");
    s->private_data = nullptr;
    return 0;
}

}  // namespace

PSOpFamily TeXPK_Family() { return {PS_TeXPKNames, nullptr, TeXPK_Dispatch, nullptr, nullptr, nullptr}; }

int32_t TeXPKDecode(PSStream* source, int* id) {
    int slot = PS_newfile("TeXPkDecode");
    if (slot < 0) return PSE_limitcheck;
    PSStream* s = PS_fileptr(slot);
    s->level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s->flags = PS_STREAM_NOWRITE;
    s->name = const_cast<char*>("TeXPkDecode");
    s->close = close_raster;
    Filter_BindSource(s, PS_fileindex(source), 0, false);

    PK_Glyph glyph;
    PK_Decode_Glyph(PK_Input{next_source_byte, source}, &glyph);
    size_t n = glyph.raster.size();
    unsigned char* raster = s->buffer;
    if (n > PS_STREAM_BUFFER) {
        raster = static_cast<unsigned char*>(pellix::xmalloc(n, "TeXPkDecode"));
        if (!raster) n = 0, raster = s->buffer;
        s->private_data = raster != s->buffer ? raster : nullptr;
    }
    if (n) std::memcpy(raster, glyph.raster.data(), n);
    s->start = s->cur = raster;
    s->end = raster + n;
    s->position_base = static_cast<int32_t>(n);
    // The raster is complete in the buffer, so nothing remains to be fetched once cur reaches end.
    s->end_of_data = 1;
    *id = slot;
    return 0;
}

// file /TeXPKDecode file
int32_t TeXPK_Dispatch(int index, PSExecFrame* frame, PSObject* object) {
    int count = PS_ocount;
    if (index != 1) return PS_raise(PSE_unregistered, frame, object, count);
    if (PS_ocount < 1) return PS_raise(PSE_stackunderflow, frame, object, count);
    if (PS_typeof(PS_top()) != PS_FILE) return PS_raise(PSE_typecheck, frame, object, count);
    PSStream* source;
    if (int32_t error = PS_streamof(PS_top(), &source)) return PS_raise(error, frame, object, count);
    int id;
    if (int32_t error = TeXPKDecode(source, &id)) return PS_raise(error, frame, object, count);
    // The result overwrites the operand in place, which leaves the stack depth unchanged.
    PS_top() = PS_fileobject(id);
    return 0;
}
