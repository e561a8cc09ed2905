// svgmark: SVG elements written from key/value pairs. Documents can call
// it, so elements, attributes and links pass the filter of what documents
// may draw (svg_markup_filter.h) and values are escaped.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/gstate.h"
#include "ps/core_ops.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"
#include "writers/svg_markup_filter.h"

namespace {

// Anything that is not an integer is read through value.real, so the type has to be checked before
// an object is passed here.
void put_number(PSStream* s, const PSObject& o) {
    if (PS_typeof(o) == PS_INTEGER)
        PDFWrite_PutInt(s, o.value.integer);
    else
        PDFWrite_PutReal(s, o.value.real);
}

const char* name_of(const PSObject& o) { return PS_namestring(static_cast<int32_t>(o.value.word)); }

void report(const char* what, const PSObject& key) { PS_Message(what, name_of(key)); }

// { currentpoint ... }: the current point in points is pushed, the rest
// of the procedure runs, and the numbers it leaves are written.
int32_t put_point_procedure(PSStream* s, const PSObject& key, const PSObject& procedure, PSExecFrame* frame) {
    // The stack height before the two pushes marks where the procedure's results begin. Whatever
    // lies above it is written and then dropped, so the caller finds its own operands as they
    // were. A procedure that pops below this height has nothing written, and the stack is not
    // raised again.
    const int height = PS_ocount;
    // Device units become SVG units by 0.072, and y changes sign because SVG counts it downwards:
    // a device point of (1000, 2000) is pushed as 72 and -144.
    PS_push_real(PS_GState.point[0] * 0.072f);
    PS_push_real(-PS_GState.point[1] * 0.072f);
    int32_t error = 0;
    // The first element, currentpoint, has already been carried out by the two pushes, so
    // execution begins at the second. With { currentpoint } alone nothing is run and the point
    // itself is written as "x,y".
    if (procedure.length > 1) {
        PSObject rest = procedure;
        rest.value.array = procedure.value.array + 1;
        rest.length = procedure.length - 1;
        error = PS_execobject(rest, frame);
    }
    if (!error) {
        for (int i = height; i < PS_ocount; ++i) {
            if (!PS_isnumber(PS_ostack[i])) {
                report("ERROR: svgmark has wrong values for argument: ", key);
                break;
            }
            if (i > height) PDFWrite_PutByte(s, ',');
            put_number(s, PS_ostack[i]);
        }
    }
    if (PS_ocount > height) PS_ocount = height;
    return error;
}

int32_t put_pairs(PSStream* s, const char* element, const PSObject* pairs, int count, PSExecFrame* frame, int depth);

// Writes one value without the quotes or parentheses around it, which put_pairs adds. A value of a
// wrong type is reported and still returns 0, so the element goes on. An error comes back just
// from a procedure that was executed, directly or in nested pairs.
int32_t put_value(PSStream* s, const PSObject& key, const PSObject& v, PSExecFrame* frame, int depth) {
    switch (PS_typeof(v)) {
    case PS_NAME: SVGWrite_PutMarkup(s, name_of(v)); return 0;
    case PS_STRING: SVGWrite_PutMarkup(s, std::string(v.value.string, v.length)); return 0;
    case PS_INTEGER:
    case PS_REAL: put_number(s, v); return 0;
    case PS_ARRAY:
    case PS_PACKEDARRAY: break;
    default: report("ERROR: svgmark has wrong type of argument: ", key); return 0;
    }
    const PSObject* e = v.value.array;
    if (PS_isexec(v)) {
        // An empty procedure has no first element to read. It gives "" here, matches neither name
        // and is reported as undefined.
        const char* first = v.length && PS_typeof(e[0]) == PS_NAME ? name_of(e[0]) : "";
        if (std::strcmp(first, "currentpath") == 0) {
            SVGWrite_PathData(s);
            return 0;
        }
        if (std::strcmp(first, "currentpoint") == 0) return put_point_procedure(s, key, v, frame);
        report("ERROR: svgmark has undefined procedure in argument: ", key);
        return 0;
    }
    // An array that begins with a name is a list of functions: [/translate [10 20] /scale 2] is
    // written as " translate(10,20) scale(2)".
    if (v.length && PS_typeof(e[0]) == PS_NAME) {
        // Nested pairs; an array that holds itself stops here.
        if (depth >= 16) return 0;
        return put_pairs(s, nullptr, e, static_cast<int>(v.length), frame, depth + 1);
    }
    // Numbers are written as they are met, so those before a wrong element are already in the
    // stream when the message is given.
    for (uint32_t i = 0; i < v.length; ++i) {
        if (!PS_isnumber(e[i])) {
            report("ERROR: svgmark has wrong type of argument: ", key);
            return 0;
        }
        if (i) PDFWrite_PutByte(s, ',');
        put_number(s, e[i]);
    }
    return 0;
}

// The text a name or string value stands for, for the filter's checks.
std::string plain_value(const PSObject& v) {
    if (PS_typeof(v) == PS_NAME) return name_of(v);
    if (PS_typeof(v) == PS_STRING) return std::string(v.value.string, v.length);
    return {};
}

// Keys go into the markup unescaped, so they are held to letters, digits and ":_-."; a blank,
// quote or bracket in a key would change the tag itself. An empty key is refused too.
bool markup_name(const char* name) {
    if (!*name) return false;
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr(":_-.", *p)) return false;
    return true;
}

int32_t put_pairs(PSStream* s, const char* element, const PSObject* pairs, int count, PSExecFrame* frame, int depth) {
    // Steps over whole pairs: a key that is not a name is skipped together with its value, and an
    // odd object at the end is ignored.
    for (int i = 0; i + 1 < count; i += 2) {
        if (PS_typeof(pairs[i]) != PS_NAME) continue;
        const char* key = name_of(pairs[i]);
        if (!markup_name(key) || (element && !SVGMarkup_AttributeAllowed(element, key, plain_value(pairs[i + 1])))) {
            report("WARNING: svgmark attribute left out: ", pairs[i]);
            continue;
        }
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutString(s, key);
        // With an element the pair is an attribute, key="value"; without one it is a function in a
        // value, key(value).
        PDFWrite_PutString(s, element ? "=\"" : "(");
        if (int32_t error = put_value(s, pairs[i], pairs[i + 1], frame, depth)) return error;
        PDFWrite_PutString(s, element ? "\"" : ")");
    }
    return 0;
}

}  // namespace

// A positive mode begins an element, 0 writes it complete and a negative one ends it: "<g ...>",
// "<g .../>" and "</g". Pairs without an element are written in the function form, with no tag
// around them.
int32_t SVGWrite_Mark(const char* element, const PSObject* pairs, int count, int mode, PSExecFrame* frame) {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen()) return 0;
    // Pending text comes before the mark in the document, so it has to reach the stream first.
    SVGWrite_FlushText();
    PSStream* s = w.content_stream;
    if (!element) return put_pairs(s, nullptr, pairs, count, frame, 0);
    if (!SVGMarkup_ElementAllowed(element)) {
        PS_Message("WARNING: svgmark element left out: ", element);
        return 0;
    }
    const bool group = std::strcmp(element, "g") == 0;
    // svg_groups is shared with the svg specials and SVGWrite_FinishPage. The check stands before
    // anything is closed or written, so an end tag that is turned down leaves clip and link as
    // they were.
    if (group && mode < 0) {
        if (w.svg_groups == 0) return 0;  // no group of ours to close
        --w.svg_groups;
    }
    // The new element must not begin inside a clip group that the writer closes later, or the tags
    // would cross. With clip_count at 0 the clip counts as not written.
    if (w.clip_count > 0) {
        PDFWrite_GRestore();
        w.clip_count = 0;
    }
    SVGWrite_CloseLink();
    PDFWrite_PutString(s, mode < 0 ? "</" : "<");
    PDFWrite_PutString(s, element);
    const int32_t error = put_pairs(s, element, pairs, count, frame, 0);
    PDFWrite_PutString(s, mode != 0 ? ">\n" : "/>\n");
    // Counted even when put_pairs failed, because the start tag is in the stream by now and
    // SVGWrite_FinishPage has to end it.
    if (group && mode > 0) ++w.svg_groups;
    return error;
}
