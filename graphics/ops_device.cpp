#include "graphics/ops_device.h"

#include "graphics/device_pixels.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "ps/dict.h"
#include "ps/filter.h"
#include "ps/filter_image.h"
#include "ps/names.h"
#include "ps/stream.h"

namespace {

constexpr int OP_NULLDEVICE = 89;
constexpr int OP_DCTDECODE = 127;
constexpr int OP_CCITTFAXDECODE = 128;
constexpr int OP_ADDACTIVERECTANGLE = 133;

ActiveRectangleSink active_sink = nullptr;

bool is_source(const PSObject& o) {
    const int t = PS_typeof(o);
    return t == PS_STRING || t == PS_ARRAY || t == PS_PACKEDARRAY || t == PS_FILE;
}

// An integer or boolean entry of the parameters; absent keeps *value.
int32_t read_int(const PSDict* dict, const char* key, int* value) {
    const PSObject* v = dict ? PS_lookup(const_cast<PSDict*>(dict), PS_intern(key, 0)) : nullptr;
    if (!v) return 0;
    if (PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
    *value = v->value.integer;
    return 0;
}

int32_t read_bool(const PSDict* dict, const char* key, bool* value) {
    const PSObject* v = dict ? PS_lookup(const_cast<PSDict*>(dict), PS_intern(key, 0)) : nullptr;
    if (!v) return 0;
    if (PS_typeof(*v) != PS_BOOLEAN) return PSE_typecheck;
    *value = v->value.word != 0;
    return 0;
}

// source [dict] -> file
int32_t decode_filter(GraphCall& call, bool dct) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSDict* dict = nullptr;
    int operands = 1;
    if (PS_typeof(PS_top()) == PS_DICT) {
        if (int32_t e = Op_Need(2)) return call.fail(e);
        dict = PS_top().value.dict;
        operands = 2;
    }
    const PSObject source = PS_top(operands - 1);
    if (!is_source(source)) return call.fail(PSE_typecheck);
    int close_source = 0;
    if (int32_t e = Filter_CloseSource(dict, &close_source)) return call.fail(e);
    int slot = -1;
    if (dct) {
        slot = DCTDecodeInit(source, close_source);
    } else {
        pellix::ps::CCITTFaxParams params;
        params.k = 0;
        params.columns = 1728;
        params.rows = 0;
        if (int32_t e = read_int(dict, "K", &params.k)) return call.fail(e);
        if (int32_t e = read_int(dict, "Columns", &params.columns)) return call.fail(e);
        if (int32_t e = read_int(dict, "Rows", &params.rows)) return call.fail(e);
        if (int32_t e = read_bool(dict, "BlackIs1", &params.black_is_1)) return call.fail(e);
        if (int32_t e = read_bool(dict, "EncodedByteAlign", &params.encoded_byte_align)) return call.fail(e);
        slot = CCITTFaxDecodeInitParams(source, close_source, params);
    }
    if (slot < 0) return call.fail(PSE_limitcheck);
    PS_ocount -= operands;
    PS_push(PS_fileobject(slot));
    return 0;
}

// llx lly urx ury
int32_t add_active_rectangle(GraphCall& call) {
    if (int32_t e = Op_NeedNumbers(4)) return call.fail(e);
    static const char* const names[4] = {"llx", "lly", "urx", "ury"};
    float r[4];
    Op_PopNumbers(4, names, r);
    DevicePixels_TakePoint(&r[0], &r[1]);
    DevicePixels_TakePoint(&r[2], &r[3]);
    DeviceDriver* driver = PS_GState.driver;
    if (!active_sink || !driver || !driver->LPtoDP) return 0;
    int corners[2][2] = {{static_cast<int>(r[0]), static_cast<int>(r[1])}, {static_cast<int>(r[2]), static_cast<int>(r[3])}};
    driver->LPtoDP(corners, 2);
    const int flat[4] = {corners[0][0], corners[0][1], corners[1][0], corners[1][1]};
    active_sink(flat);
    return 0;
}

// PostScript's null device: a driver without procedures, so that every
// painting operator finds nothing to call and marks are discarded. It is
// current until grestore (or restore) brings back the state that held the
// page's driver; "gsave nulldevice ... grestore" is how documents lay out
// what they do not show (pgf's invisible overlays).
DeviceDriver null_device_record() {
    DeviceDriver driver{};
    driver.name = "nulldevice";
    return driver;
}
DeviceDriver null_device = null_device_record();

// - nulldevice -: as PostScript's, the default matrix of the null device
// is the identity, and the matrix and clip start from it.
int32_t nulldevice() {
    GState& g = PS_GState;
    g.driver = &null_device;
    Matrix_Identity(&g.CTM);
    PS_initclip();
    return 0;
}

}  // namespace

void ActiveRectangles_SetSink(ActiveRectangleSink sink) { active_sink = sink; }
ActiveRectangleSink ActiveRectangles_Sink() { return active_sink; }

int32_t OPG_device_group(int id, GraphCall& call) {
    switch (id) {
    case OP_NULLDEVICE: return nulldevice();
    case OP_DCTDECODE: return decode_filter(call, true);
    case OP_CCITTFAXDECODE: return decode_filter(call, false);
    case OP_ADDACTIVERECTANGLE: return add_active_rectangle(call);
    default: return OPG_NOT_HERE;
    }
}
