// loadmetafile and playmetafile: a picture file loaded and drawn into the
// page (see graphics/picture.h).
#include <string>

#include "graphics/document_settings.h"
#include "graphics/ops_support.h"
#include "graphics/picture.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"

namespace {

constexpr int OP_LOADMETAFILE = 129;
constexpr int OP_PLAYMETAFILE = 130;

// path loadmetafile width height true | text false; invalidfileaccess for
// a file document content may not read
int32_t load_metafile(GraphCall& call) {
    if (PS_ocount < 1) return call.fail(PSE_stackunderflow);
    const PSObject& path = PS_top();
    if (PS_typeof(path) != PS_STRING) return call.fail(PSE_typecheck);
    const std::string name(path.value.string, path.length);
    if (name.find('\0') != std::string::npos) return call.fail(PSE_rangecheck);
    // Document content reads only where the safe mode lets it.
    if (int32_t e = PS_SafeReadCheck(name.c_str())) return call.fail(e);
    --PS_ocount;
    DocumentSettings_Keep();
    const char* error = Load_Picture(name.c_str());
    int width = 0, height = 0;
    if (!error && Picture_Size(&width, &height)) {
        PS_push_int(width);
        PS_push_int(height);
        PS_push_bool(true);
        return 0;
    }
    PS_push_string(error ? error : "UNKNOWN ERROR", 1);
    PS_push_bool(false);
    return 0;
}

// width height playmetafile -
int32_t play_metafile(GraphCall& call) {
    int width = 0, height = 0;
    if (!Picture_Size(&width, &height)) return call.fail(PSE_rangecheck);
    if (PS_GState.path.count <= 0) return call.fail(PSE_nocurrentpoint);
    if (int32_t e = Op_NeedNumbers(2)) return call.fail(e);
    static const char* const names[2] = {"play.width", "play.height"};
    float size[2];
    Op_PopNumbers(2, names, size);
    return Play_Picture(PS_GState.point[0], PS_GState.point[1], size[0], size[1], call.frame);
}

}  // namespace

int32_t OPG_picture_group(int id, GraphCall& call) {
    switch (id) {
    case OP_LOADMETAFILE: return load_metafile(call);
    case OP_PLAYMETAFILE: return play_metafile(call);
    default: return OPG_NOT_HERE;
    }
}
