/*
 * Embeds a Type 42 font by joining its sfnts strings into a memory buffer and writing a PDF stream
 * object around them. PDFWrite_StoreTrueType checks the dictionary, and CollectFile sends the
 * strings through JoinSfnts, deflated if wanted. The data is collected first because its length
 * has to stand in front of it in the object.
 */
#include "fontconv/embed/truetype_embed.h"

#include "graphics/drivers/driver_params.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

namespace {

// A name without an id and a key the dictionary lacks both come back as null.
PSObject* Lookup(PSDict* dict, const char* key) {
    int32_t id = PS_intern(key, -1);
    return id < 0 ? nullptr : PS_lookup(dict, id);
}

bool IsArray(const PSObject& o) { return PS_typeof(o) == PS_ARRAY || PS_typeof(o) == PS_PACKEDARRAY; }

// The font's file collected in a BufferWrite filter, deflated on the way
// when compress and the Flate filter opens: the buffer's slot, or -1.
int CollectFile(PSDict* font, const PSObject& sfnts, bool compress, uint32_t* length1, bool* deflated) {
    int buffer = -1;
    if (PS_newfilter(PS_intern("BufferWrite", 0), &buffer) != 0) return -1;
    PSStream* target = PS_fileptr(buffer);
    int flate = -1;
    if (compress) {
        // The filter takes its target from the operand stack. When it cannot be opened the operand
        // is popped again below and the font goes in uncompressed.
        PS_push(PS_fileobject(buffer));
        if (PS_newfilter(PS_intern("FlateEncode", 0), &flate) == 0) {
            target = PS_fileptr(flate);
        } else {
            --PS_ocount;
            flate = -1;
        }
    }
    *length1 = JoinSfnts(font, sfnts, target);
    *deflated = flate >= 0;
    // Closing pushes the last deflated bytes into the buffer, so it has to come before the caller
    // measures it. The buffer itself stays open for that.
    if (flate >= 0) PS_closefile(flate);
    return buffer;
}

}  // namespace

uint32_t JoinSfnts(PSDict*, const PSObject& sfnts, PSStream* out) {
    if (!IsArray(sfnts)) {
        PS_Message("ERROR: invalid type of sfnts", nullptr);
        return 0;
    }
    uint32_t total = 0;
    for (uint32_t i = 0; i < sfnts.length; ++i) {
        const PSObject& part = sfnts.value.array[i];
        if (PS_typeof(part) != PS_STRING) {
            PS_Message("ERROR: invalid type of sfnts component.", nullptr);
            continue;
        }
        PS_write(out, part.value.string, int(part.length));
        // Counts bytes before any compression, which is what Length1 needs.
        total += part.length;
    }
    return total;
}

int PDFWrite_StoreTrueType(PSDict* font, const char* fontName, const char** fileKey) {
    PSObject* sfnts = Lookup(font, "sfnts");
    const char* problem = !sfnts ? "No sfnts" : !IsArray(*sfnts) ? "Invalif type of sfnts"
                          : !Lookup(font, "Encoding") ? "No Encoding" : nullptr;
    if (problem) {
        PS_Message("WARNING: Inconsistent font: ", problem);
        return 0;
    }
    PSStream* s = PDFWrite.object_stream;
    if (!s) return 0;
    uint32_t length1 = 0;
    bool deflated = false;
    int buffer = CollectFile(font, *sfnts, PDFWrite_Settings.PDF_Compression != 0, &length1, &deflated);
    if (buffer < 0) {
        PS_Message("ERROR: Can't embed TrueType font ", fontName);
        return 0;
    }
    // The position after the last write is the stored length; it has to be read while the slot is
    // still open.
    long buffered = PS_fileposition(PS_fileptr(buffer));
    PS_closefile(buffer);

    // The number is taken only after the data has been collected, so a failure above leaves no
    // object number without an object.
    const int object = PDFWrite_NewObject();
    PDFWrite_BeginObject(object);
    // The exact length of the data: the line end before "endstream" is
    // not part of the stream.
    PDFWrite_PutString(s, "<<\n/Length ");
    PDFWrite_PutLong(s, buffered);
    PDFWrite_PutString(s, "\n/Length1 ");
    PDFWrite_PutLong(s, long(length1));
    if (deflated) PDFWrite_PutString(s, "\n/Filter /FlateDecode");
    PDFWrite_PutString(s, "\n>>\nstream\n");
    PDFWrite_FlushStream(s, object);
    PDFWrite_PutString(s, "\nendstream\nendobj\n");
    if (fileKey) *fileKey = PDF_TRUETYPE_FILE_KEY;
    return object;
}
