/*
 * Turns every parsed dialog item into ten operands and runs a script procedure on them. The two
 * texts are first copied into string objects in the script's memory, then the eight numbers follow
 * as integers. The stack height taken at entry ties the rounds together.
 */
#include "shell/gui/dialog_resources.h"

#include <string>

#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "shell/gui/dialog_template.h"

namespace {

// A unicode string object holding the text, or a null object when memory
// runs out.
PSObject unicode_object(const std::u16string& text) {
    // Space is asked for in bytes, two per UTF-16 unit, while the length set below counts units:
    // "OK" takes 4 bytes and gets length 2.
    PSObject s = PS_newstring(static_cast<uint32_t>(text.size() * 2));
    if (!s.value.string) return PS_make_null();
    s.type = static_cast<uint8_t>((s.type & ~PS_TYPE_MASK) | PS_UNICODESTRING);
    s.length = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) s.value.unicode[i] = static_cast<uint16_t>(text[i]);
    return s;
}

}  // namespace

int32_t DialogResourceForAll(const DlgTemplate& t, const PSObject& procedure, PSExecFrame* frame) {
    const int depth = PS_ocount;
    for (const DlgTemplateItem& item : t.items) {
        // Drops what the previous run left behind. Nothing does this after the last item, so its
        // leftovers stay for the caller.
        PS_ocount = depth;
        const PSObject class_name = unicode_object(item.class_name);
        const PSObject title = unicode_object(item.title);
        if (PS_typeof(class_name) == PS_NULL || PS_typeof(title) == PS_NULL) return PSE_VMerror;
        PS_push(class_name);
        PS_push(title);
        for (const int32_t value : {item.id, static_cast<int32_t>(item.x), static_cast<int32_t>(item.y),
                                    static_cast<int32_t>(item.cx), static_cast<int32_t>(item.cy),
                                    static_cast<int32_t>(item.style), static_cast<int32_t>(item.ex_style),
                                    static_cast<int32_t>(item.help_id)})
            if (PS_push_int(value)) return PSE_stackoverflow;
        const int32_t result = PS_execobject(procedure, frame);
        // An exit ends the walk early but counts as success.
        if (result == PSE_invalidexit) return 0;
        if (result) return result;
    }
    return 0;
}
