/*
 * Turns interpreter objects into text on a stream. One recursive routine picks the syntax from the
 * object's type, hands strings and dictionary keys to two helpers and calls itself for the
 * elements of arrays and dictionaries, counting the depth as it goes. Strings are the part that
 * depends on the document's state: with encryption on, their bytes are encrypted under the current
 * object number. A caller that stores a value therefore begins the numbered object first and
 * writes the value into it afterwards.
 */
#include "writers/pdfwrite_serialise.h"

#include <cstdio>
#include <vector>

#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

namespace {

void put_string(PSStream* s, const PSObject& o) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(o.value.string);
    if (PDFWrite.encrypt) {
        // An encrypted document's strings are encrypted for their object,
        // each from the start of its key stream, and written in hexadecimal.
        std::vector<uint8_t> copy(bytes, bytes + o.length);
        PDFCrypt_EncryptBuffer(PDFWrite.current_object, copy.data(), static_cast<int>(copy.size()));
        PDFWrite_PutByte(s, '<');
        for (uint8_t b : copy) PDFWrite_PutHexByte(s, b);
        PDFWrite_PutString(s, "> ");
        return;
    }
    PDFWrite_PutByte(s, '(');
    // Brackets and backslashes get a backslash in front, so a(b is written as (a\(b) and a lone
    // bracket cannot end the string early. A newline becomes the two characters \n.
    for (uint32_t i = 0; i < o.length; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\n') {
            PDFWrite_PutByte(s, '\\');
            PDFWrite_PutByte(s, 'n');
            continue;
        }
        if (b == '(' || b == ')' || b == '\\') PDFWrite_PutByte(s, '\\');
        PDFWrite_PutByte(s, b);
    }
    PDFWrite_PutString(s, ") ");
}

void put_key(PSStream* s, PSKey key) {
    // Keys in PDF dictionaries must be names, so the integer key 12 is written as /12.
    if (PS_key_is_int(key)) {
        PDFWrite_PutByte(s, '/');
        PDFWrite_PutInt(s, PS_key_int(key));
    } else {
        PDFWrite_PutName(s, PS_namestring(static_cast<int32_t>(key)));
    }
}

void put_object(const PSObject& o, PSStream* s, int depth) {
    // The outermost object has depth 0. Only the object that is too deep is left out: the levels
    // above it still write their closing brackets.
    if (depth > PDFWRITE_OBJECT_DEPTH) {
        PS_Message("PDFWrite-ERROR: ", "object nested too deeply");
        return;
    }
    switch (PS_typeof(o)) {
    case PS_BOOLEAN: PDFWrite_PutString(s, o.value.word ? "true" : "false"); return;
    case PS_INTEGER: PDFWrite_PutLong(s, o.value.integer); return;
    case PS_REAL: PDFWrite_PutReal(s, o.value.real); return;
    case PS_NAME:
        if (PS_isexec(o))
            PDFWrite_PutNameBytes(s, PS_namestring(static_cast<int32_t>(o.value.word)));
        else
            PDFWrite_PutName(s, PS_namestring(static_cast<int32_t>(o.value.word)));
        return;
    case PS_OPERATOR: PDFWrite_PutString(s, PS_operatorname(o.value.word)); return;
    case PS_STRING: put_string(s, o); return;
    case PS_ARRAY:
    case PS_PACKEDARRAY:
        PDFWrite_PutByte(s, PS_isexec(o) ? '{' : '[');
        for (uint32_t i = 0; i < o.length; ++i) {
            if (i) PDFWrite_PutByte(s, ' ');
            put_object(o.value.array[i], s, depth + 1);
        }
        PDFWrite_PutByte(s, PS_isexec(o) ? '}' : ']');
        return;
    case PS_DICT: {
        PDFWrite_PutString(s, "<<");
        PSDict* d = o.value.dict;
        if (d) PS_dictinorder(d);
        // Entries need no blank between them, since the slash of the next key ends the value
        // before it, as in <</A 1/B 2>>.
        for (int32_t i = 0; d && !PS_dictfreed(d) && i < d->length; ++i) {
            put_key(s, d->entries[i].key);
            PDFWrite_PutByte(s, ' ');
            put_object(d->entries[i].value, s, depth + 1);
        }
        PDFWrite_PutString(s, ">>");
        return;
    }
    case PS_EXTENDED: return;
    default: {
        char type[16];
        std::snprintf(type, sizeof type, "%x", PS_typeof(o));
        PS_Message("Strange object inside font", type);
    }
    }
}

}  // namespace

void PDFWrite_PutObject(const PSObject& object, PSStream* s) { put_object(object, s, 0); }

int PDFWrite_SaveObject(const PSObject& object) {
    PDFWriteState& w = PDFWrite;
    // Tested before a number is taken, so a refused call uses none up.
    if (!w.next_object || !w.object_stream) return 0;
    const int n = PDFWrite_NewObject();
    PDFWrite_BeginObject(n);
    PDFWrite_PutObject(object, w.object_stream);
    PDFWrite_PutString(w.object_stream, "\nendobj\n");
    return n;
}
