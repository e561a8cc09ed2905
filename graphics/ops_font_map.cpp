#include <cstring>
#include <string>

#include "graphics/font_full_name.h"
#include "graphics/font_map.h"
#include "graphics/font_substitute.h"
#include "graphics/ops_text.h"
#include "ps/composite.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

bool is_text(const PSObject& o) { return PS_typeof(o) == PS_STRING || PS_typeof(o) == PS_NAME; }

std::string text_of(const PSObject& o) {
    if (PS_typeof(o) == PS_NAME) {
        size_t length = 0;
        const char* text = PS_nametext(static_cast<int32_t>(o.value.word), &length);
        return std::string(text, length);
    }
    return std::string(o.value.string, o.length);
}

// 0 when the top operand is a name or a readable string.
int32_t need_font_name(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (!is_text(PS_top())) return call.fail(PSE_typecheck);
    if (PS_typeof(PS_top()) == PS_STRING && (PS_top().type & PS_NOREAD)) return call.fail(PSE_invalidaccess);
    return 0;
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

// font .fontbyfullname file true | false: the font file of the maps whose
// font has this full name (font_full_name.h).
int32_t OP_fontbyfullname(GraphCall& call) {
    if (int32_t e = need_font_name(call)) return e;
    const std::string file = FontFile_ByFullName(text_of(PS_top()));
    if (file.empty()) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    PSObject text = PS_newstring(static_cast<uint32_t>(file.size()));
    if (!text.value.string) return call.fail(PSE_VMerror);
    std::memcpy(text.value.string, file.data(), file.size());
    if (PS_push(PS_make_bool(true))) return call.fail(PSE_stackoverflow);
    PS_top(1) = text;
    return 0;
}

// font .fontsubstitute standard-font | null: the standard font that
// stands in for a font found nowhere, by its name (font_substitute.h).
int32_t OP_fontsubstitute(GraphCall& call) {
    if (int32_t e = need_font_name(call)) return e;
    const char* standard = FontSubstitute_For(text_of(PS_top()));
    PS_top() = standard ? PS_make_name(PS_intern(standard, 0), false) : PS_make_null();
    return 0;
}
