#include <cstring>
#include <string>

#include "graphics/font_map.h"
#include "graphics/ops_text.h"
#include "ps/composite.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

bool is_text(const PSObject& o) { return PS_typeof(o) == PS_STRING || PS_typeof(o) == PS_NAME; }

std::string text_of(const PSObject& o) {
    if (PS_typeof(o) == PS_NAME) return PS_namestring(static_cast<int32_t>(o.value.word));
    return std::string(o.value.string, o.length);
}

}  // namespace

// font mapfile .fontmapline [words] | null: the words of the map line
// that names the font, as strings made in the current VM.
int32_t OP_fontmapline(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    if (!is_text(PS_top()) || !is_text(PS_top(1))) return call.fail(PSE_typecheck);
    if ((PS_typeof(PS_top()) == PS_STRING && (PS_top().type & PS_NOREAD)) ||
        (PS_typeof(PS_top(1)) == PS_STRING && (PS_top(1).type & PS_NOREAD)))
        return call.fail(PSE_invalidaccess);
    const std::vector<std::string> words = FontMap_Line(text_of(PS_top()), text_of(PS_top(1)));
    if (words.empty()) {
        PS_ocount -= 2;
        PS_push(PS_make_null());
        return 0;
    }
    PSObject line = PS_newarray(static_cast<uint32_t>(words.size()));
    if (!line.value.array) return call.fail(PSE_VMerror);
    for (size_t i = 0; i < words.size(); ++i) {
        PSObject word = PS_newstring(static_cast<uint32_t>(words[i].size()));
        if (!word.value.string && !words[i].empty()) return call.fail(PSE_VMerror);
        if (!words[i].empty()) std::memcpy(word.value.string, words[i].data(), words[i].size());
        line.value.array[i] = word;
    }
    PS_ocount -= 2;
    PS_push(line);
    return 0;
}
