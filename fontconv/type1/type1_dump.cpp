/*
 * Turns a font dictionary into the text of a Type 1 font program. Dump_Font writes the header line
 * and the top-level dictionary without Private and CharStrings, then writes those two to the same
 * stream or through an eexec filter. Dump_Object picks a written form by the value's type and the
 * key it is stored under, and the dictionary and array writers call it again for their elements.
 * The pieces of PostScript depend on each other: what one leaves on the reader's operand and
 * dictionary stacks is used by the next. CharStringProcs supplies the names of the procedures that
 * read, define and put charstrings.
 */
#include "fontconv/type1/type1_dump.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ps/composite.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"

namespace {

constexpr uint16_t EEXEC_KEY = 55665;

void put_long(PSStream* out, long value) {
    // A 64-bit value needs at most 20 characters with its sign, plus the terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    Dump_Text(out, digits);
}

// Reals as the document writer writes them: no exponent, five significant
// digits where that suffices.
void put_real(PSStream* out, double value) {
    // Below 0.0001 the %g formats would switch to an exponent, so such small values are written as
    // 0.
    if (std::fabs(value) < 0.0001) {
        Dump_Text(out, "0");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.5g", value);
    // Large values are retried with more digits: 123456 gives 1.2346e+05 at first, then 123456.
    // For 1234567 both %g forms have an exponent, so %f writes 1234567.000000.
    if (std::strchr(text, 'e')) std::snprintf(text, sizeof text, "%g", value);
    if (std::strchr(text, 'e')) std::snprintf(text, sizeof text, "%f", value);
    Dump_Text(out, text);
}

void put_name(PSStream* out, int32_t id) {
    size_t length = 0;
    const char* text = PS_nametext(id, &length);
    PS_write(out, text, static_cast<int>(length));
}

// Key 0 stands for the top level and a negative one for an integer key; neither matches a name.
bool key_is(int32_t key, const char* name) { return key > 0 && key == PS_intern(name, -1); }

// " length RD bytes ": a charstring or subroutine as read by the font's
// own RD procedure.
void put_charstring(FontSubset* s, const PSObject& string, PSStream* out) {
    // A value that is not a string is written as a charstring of length 0, which keeps its place
    // in the Subrs array.
    uint32_t length = PS_typeof(string) == PS_STRING ? string.length : 0;
    Dump_Text(out, " ");
    put_long(out, length);
    Dump_Text(out, " ");
    Dump_Text(out, s->CharStringProcs[0]);
    // Exactly one space may follow the RD name: the reader's scanner consumes it as the delimiter,
    // and the next byte already counts towards the length.
    Dump_Text(out, " ");
    if (length) PS_write(out, string.value.string, static_cast<int>(length));
    Dump_Text(out, " ");
}

void put_string(const PSObject& string, PSStream* out) {
    Dump_Text(out, "(");
    for (uint32_t i = 0; i < string.length; ++i) {
        char c = string.value.string[i];
        if (c == '\n') Dump_Text(out, "\\n");
        else if (c == '(') Dump_Text(out, "\\(");
        else if (c == ')') Dump_Text(out, "\\)");
        else PS_write(out, &c, 1);
    }
    Dump_Text(out, ") ");
}

bool used_element(const PSObject& e, int32_t notdef) {
    return UsedMark_Test(e) && PS_typeof(e) == PS_NAME && static_cast<int32_t>(e.value.word) != notdef;
}

// With no used element the name StandardEncoding is written, which also covers an empty array.
// Otherwise an array is created, filled with .notdef and given its used codes. A length of 256
// gives "256 array", a loop "0 1 255" and lines such as "dup 65 /A put". The array stays on the
// reader's stack for the " def" that put_dict adds.
void put_encoding(FontSubset* s, const PSObject& encoding, PSStream* out) {
    bool any = false;
    for (uint32_t i = 0; i < encoding.length; ++i) any = any || used_element(encoding.value.array[i], s->NotdefName);
    if (!any) {
        Dump_Text(out, "StandardEncoding");
        return;
    }
    put_long(out, encoding.length);
    Dump_Text(out, " array\r0 1 ");
    put_long(out, static_cast<long>(encoding.length) - 1);
    Dump_Text(out, " {1 index exch /.notdef put} for\r");
    for (uint32_t i = 0; i < encoding.length; ++i) {
        const PSObject& e = encoding.value.array[i];
        if (!used_element(e, s->NotdefName)) continue;
        Dump_Text(out, "dup ");
        put_long(out, i);
        Dump_Text(out, " /");
        put_name(out, static_cast<int32_t>(e.value.word));
        Dump_Text(out, " put\r");
    }
    Dump_Text(out, "readonly");
}

// Every subroutine is written under its old index, because callsubr in the charstrings refers to
// it by number.
void put_subrs(FontSubset* s, const PSObject& subrs, PSStream* out) {
    put_long(out, subrs.length);
    Dump_Text(out, " array\r");
    for (uint32_t i = 0; i < subrs.length; ++i) {
        Dump_Text(out, "dup ");
        put_long(out, i);
        put_charstring(s, subrs.value.array[i], out);
        Dump_Text(out, s->CharStringProcs[2]);
        Dump_Text(out, "\r");
    }
}

void put_array(FontSubset* s, const PSObject& array, PSStream* out) {
    bool procedure = PS_isexec(array);
    Dump_Text(out, procedure ? "{" : "[");
    for (uint32_t i = 0; i < array.length; ++i) {
        if (i) Dump_Text(out, " ");
        // Elements are passed key 0, so a nested string or array takes its general form. A nested
        // dictionary takes the top-level form, whose "currentdict end" leaves it on the reader's
        // stack as an element.
        Dump_Object(s, 0, array.value.array[i], out);
    }
    Dump_Text(out, procedure ? "}" : "]");
}

void put_key(PSStream* out, PSKey key) {
    if (PS_key_is_int(key)) {
        put_long(out, PS_key_int(key));
    } else {
        Dump_Text(out, "/");
        put_name(out, static_cast<int32_t>(key));
    }
}

// Some fonts define their charstring procedures outside the Private
// dictionary (in userdict, say), where a reader of the written font would
// not find them: the Private dictionary then defines them itself.
bool procedures_missing(FontSubset* s, int32_t key, PSDict* dict) {
    // The first procedure name stands for all three: if Private lacks it, the whole set is added.
    return key_is(key, "Private") && !FontSubset_Lookup(dict, s->CharStringProcs[0]);
}

void put_procedures(FontSubset* s, PSStream* out) {
    // The bodies are in the order of CharStringProcs: read the bytes, define an entry, put an
    // array element.
    const char* bodies[3] = {"{string currentfile exch readstring pop}", "{noaccess def}", "{noaccess put}"};
    for (int i = 0; i < 3; ++i) {
        Dump_Text(out, "/");
        Dump_Text(out, s->CharStringProcs[i]);
        Dump_Text(out, " ");
        Dump_Text(out, bodies[i]);
        Dump_Text(out, " executeonly def\r");
    }
}

void put_dict(FontSubset* s, int32_t key, PSDict* dict, PSStream* out) {
    const bool top = key == 0;
    const bool charstrings = key_is(key, "CharStrings");
    const bool add_procedures = procedures_missing(s, key, dict);
    // The size counts skipped entries as well. At the top level this keeps room for Private and
    // CharStrings, which are put into the dictionary later. Added procedures need three more
    // places.
    put_long(out, dict->length + (add_procedures ? 3 : 0));
    Dump_Text(out, top ? " dict begin\r" : " dict dup begin\r");
    // The definitions come first, since the subroutines written at the end of this dictionary
    // already use them.
    if (add_procedures) put_procedures(s, out);
    const PSObject* subrs = nullptr;
    PS_dictinorder(dict);
    for (int32_t i = 0; i < dict->length; ++i) {
        const PSDictEntry& e = dict->entries[i];
        int32_t entry_key = PS_key_is_int(e.key) ? -1 : static_cast<int32_t>(e.key);
        if (top && (key_is(entry_key, "CharStrings") || key_is(entry_key, "Private"))) continue;
        if (key_is(entry_key, "Subrs")) {
            // Subrs are held back until the other entries are written, so that the reader has the
            // Private dictionary's RD and its companions defined before the first subroutine.
            subrs = &e.value;
            continue;
        }
        // Such a value has no text form. It is skipped before its key is written, or the key would
        // stand there without a value.
        if (PS_typeof(e.value) == PS_EXTENDED) continue;
        if (charstrings) {
            // An unmarked glyph is left out here, which is what makes the output a subset.
            if (!UsedMark_Test(e.value)) continue;
            put_key(out, e.key);
            Dump_Text(out, " ");
            put_charstring(s, e.value, out);
            Dump_Text(out, s->CharStringProcs[1]);
            Dump_Text(out, "\r");
            continue;
        }
        put_key(out, e.key);
        Dump_Text(out, " ");
        Dump_Object(s, entry_key < 0 ? 0 : entry_key, e.value, out);
        Dump_Text(out, " def\r");
    }
    if (subrs) {
        // A Type 1 Private dictionary stays on the dictionary stack while
        // the CharStrings are read: its RD reads them.
        Dump_Text(out, "/Subrs ");
        Dump_Object(s, PS_intern("Subrs", 0), *subrs, out);
        Dump_Text(out, s->CharStringProcs[1]);
        Dump_Text(out, "\r");
    } else {
        Dump_Text(out, top ? "currentdict end" : "end");
    }
}

// "%!FontType1-1.0: FontName version": font tools and PostScript
// spoolers identify the program by this first line.
void put_header(PSDict* font, PSStream* out) {
    Dump_Text(out, "%!FontType1-1.0:");
    PSObject* name = FontSubset_Lookup(font, "FontName");
    if (name && PS_typeof(*name) == PS_NAME) {
        Dump_Text(out, " ");
        put_name(out, static_cast<int32_t>(name->value.word));
    }
    PSObject* info = FontSubset_Lookup(font, "FontInfo");
    // The version is used when FontInfo is a dictionary and holds it as a non-empty string;
    // otherwise the header line ends after the font name.
    PSObject* version = info && PS_typeof(*info) == PS_DICT ? FontSubset_Lookup(info->value.dict, "version") : nullptr;
    if (version && PS_typeof(*version) == PS_STRING && version->length > 0) {
        Dump_Text(out, " ");
        // One line: the version text stops at a line end.
        uint32_t length = 0;
        while (length < version->length && version->value.string[length] != '\n' && version->value.string[length] != '\r')
            ++length;
        PS_write(out, version->value.string, static_cast<int>(length));
    }
    Dump_Text(out, "\r");
}

}  // namespace

void Dump_Object(FontSubset* s, int32_t key, const PSObject& value, PSStream* out) {
    switch (PS_typeof(value)) {
    case PS_BOOLEAN: Dump_Text(out, value.value.word ? "true" : "false"); break;
    case PS_INTEGER: put_long(out, value.value.integer); break;
    case PS_REAL: put_real(out, value.value.real); break;
    case PS_NAME:
        if (!PS_isexec(value)) Dump_Text(out, "/");
        put_name(out, static_cast<int32_t>(value.value.word));
        break;
    case PS_OPERATOR: Dump_Text(out, PS_operatorname(value.value.word)); break;
    case PS_STRING:
        if (key_is(key, "CharStrings")) put_charstring(s, value, out);
        else put_string(value, out);
        break;
    case PS_ARRAY:
    case PS_PACKEDARRAY:
        if (key_is(key, "Encoding")) put_encoding(s, value, out);
        else if (key_is(key, "Subrs")) put_subrs(s, value, out);
        else put_array(s, value, out);
        break;
    case PS_DICT: put_dict(s, key, value.value.dict, out); break;
    case PS_EXTENDED: break;
    default: {
        char type[8];
        std::snprintf(type, sizeof type, "%x", value.type);
        PS_Message("Strange object inside font", type);
        break;
    }
    }
}

int32_t Dump_Font(FontSubset* s, const PSObject& font, PSStream* out, bool eexec, bool hex) {
    put_header(font.value.dict, out);
    Dump_Object(s, 0, font, out);
    Dump_Text(out, "\r");
    PSStream* privates = out;
    int filter = -1;
    int32_t clear_length;
    if (eexec) {
        Dump_Text(out, "currentfile eexec\n");
        // Taken after the eexec line with its newline and before the filter writes anything, so
        // the count covers the clear text alone.
        clear_length = PS_fileposition(out);
        // The filter's operands are the target file and the key. If it can't be opened, the branch
        // below takes both off again and returns the clear length with no private part written.
        PS_push(PS_fileobject(PS_fileindex(out)));
        PS_push_int(EEXEC_KEY);
        static const PSFilterDef hex_eexec = {0, Filter_NewEexecHexEncode, "eexecEncode"};
        int32_t error = hex ? Filter_Open(&hex_eexec, hex_eexec.name, &filter)
                            : PS_newfilter(PS_intern("eexecEncode", 0), &filter);
        if (error != 0) {
            PS_Message("Dump_Font ERROR: ", "Can't encipher the private part");
            PS_ocount -= 2;
            return clear_length;
        }
        privates = PS_fileptr(filter);
        // Decoding eexec discards the first four plain bytes, so these four are filler that
        // protects the text after them.
        Dump_Text(privates, "JUY!");
    } else {
        clear_length = PS_fileposition(out);
    }
    PSDict* dict = font.value.dict;
    PSObject* priv = FontSubset_Lookup(dict, "Private");
    if (!priv || PS_typeof(*priv) != PS_DICT) {
        PS_Message("Dump_Font ERROR: ", "There is no Private Dictionary");
    } else {
        Dump_Text(privates, "dup /Private ");
        Dump_Object(s, PS_intern("Private", 0), *priv, privates);
    }
    PSObject* charstrings = FontSubset_Lookup(dict, "CharStrings");
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) {
        PS_Message("Dump_Font ERROR: ", "There is no CharStrings Dictionary");
    } else {
        // The reader's stack holds font, font, /Private and the Private dictionary here, so "2
        // index" fetches the font to receive CharStrings.
        Dump_Text(privates, "\r2 index /CharStrings ");
        Dump_Object(s, PS_intern("CharStrings", 0), *charstrings, privates);
    }
    // The CharStrings dictionary has closed itself, so this "end" closes the Private dictionary
    // that its Subrs left open. The first put then stores CharStrings in the font and the second
    // stores Private, which leaves one copy of the font for definefont.
    Dump_Text(privates, "\rend\rreadonly put\rnoaccess put\rdup /FontName get exch definefont pop\r");
    if (eexec) {
        Dump_Text(privates, "mark currentfile closefile\r");
        PS_closefile(filter);
    }
    return clear_length;
}
