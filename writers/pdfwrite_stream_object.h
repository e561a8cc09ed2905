// Stream objects whose data are made in memory before the object is
// written: the data go into a BufferWrite filter (under FlateEncode for a
// compressed PDF), and the object takes their length once they are done.
#pragma once

#include "ps/stream.h"

struct PDFBufferedStream {
    int buffer = -1;        // the BufferWrite filter
    int flate = -1;         // FlateEncode over it, or -1
    PSStream* out = nullptr;  // where the data are written
};

// Opens the filters: false when no BufferWrite filter can be had.
bool PDFWrite_OpenBufferedStream(PDFBufferedStream* stream);
// Closes the filters and writes the stream object under a new number:
// "<< /Length n [/Filter /FlateDecode] >> stream ... endstream", the data
// encrypted for the object when encryption is on. The object number.
int PDFWrite_WriteBufferedStream(PDFBufferedStream* stream);
