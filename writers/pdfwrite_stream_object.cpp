/*
 * Builds a stream object in two steps: the caller opens the record and writes through its out,
 * then hands the same record back to have the object numbered and written. Meanwhile the bytes
 * wait in a BufferWrite filter, so /Length is known before the dictionary goes out.
 */
#include "writers/pdfwrite_stream_object.h"

#include "graphics/drivers/driver_params.h"
#include "ps/filter.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

bool PDFWrite_OpenBufferedStream(PDFBufferedStream* stream) {
    *stream = PDFBufferedStream{};
    if (PS_newfilter(PS_intern("BufferWrite", 0), &stream->buffer)) {
        stream->buffer = -1;
        return false;
    }
    stream->out = PS_fileptr(stream->buffer);
    if (PDFWrite_Settings.PDF_Compression == 0) return true;
    PS_push(PS_fileobject(stream->buffer));
    if (PS_newfilter(PS_intern("FlateEncode", 0), &stream->flate)) {
        // The failed call leaves its source operand on the stack; dropping it keeps the stack
        // balanced.
        --PS_ocount;
        stream->flate = -1;  // the data go out uncompressed
    } else {
        stream->out = PS_fileptr(stream->flate);
    }
    return true;
}

int PDFWrite_WriteBufferedStream(PDFBufferedStream* stream) {
    // FlateEncode closes first because it still holds data until then; the buffer's position
    // afterwards is the encoded length.
    if (stream->flate >= 0) PS_closefile(stream->flate);
    const long length = PS_fileposition(PS_fileptr(stream->buffer));
    PS_closefile(stream->buffer);

    PSStream* s = PDFWrite.object_stream;
    const int object = PDFWrite_NewObject();
    PDFWrite_BeginObject(object);
    PDFWrite_PutString(s, "<<\n/Length ");
    PDFWrite_PutLong(s, length);
    if (stream->flate >= 0) PDFWrite_PutString(s, "\n/Filter /FlateDecode");
    PDFWrite_PutString(s, "\n>>\nstream\n");
    PDFWrite_FlushStream(s, object);
    // This line end is not counted in /Length.
    PDFWrite_PutByte(s, '\n');
    PDFWrite_PutString(s, "endstream\nendobj\n");
    *stream = PDFBufferedStream{};
    return object;
}
