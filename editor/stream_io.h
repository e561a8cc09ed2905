// The interpreter's streams as the editor's byte sources and sinks, so that
// "insert from a file" and "copy a region to a file" run over PSStream.
#pragma once

#include "editor/byte_io.h"

struct PSStream;

// Reads the stream to its end.
ByteSource buf_streamsource(PSStream* stream);
// Writes into the stream; a failed write stops the writer.
ByteSink buf_streamsink(PSStream* stream);
