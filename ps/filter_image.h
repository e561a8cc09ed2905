// The image decode filters that the graphics family makes outside the
// filter table: DCTDecode (JPEG through libjpeg) and CCITTFaxDecode (fax
// Group 3 and 4). Both can copy the compressed bytes they consume to a
// copy target, which the graphics code sets while a writer needs the raw
// data (to embed a JPEG unchanged, for instance).
#pragma once

#include "ps/filters/ccitt_decoder.h"
#include "ps/object.h"
#include "ps/stream.h"

// A filter slot over source (a file, string or procedure) delivering one
// image row per refill; its slot index, or -1. With close_source the
// filter owns a file source. The decompressor starts at the first read.
int DCTDecodeInit(const PSObject& source, int close_source);
int DCTDecode_Read(PSStream* s);
int DCTDecode_Close(PSStream* s);

// A filter slot delivering up to 256 bytes of packed rows per refill
// (white 1, black 0, unless black_is_1); its slot index, or -1.
int CCITTFaxDecodeInit(const PSObject& source, int close_source, int K, int encoded_byte_align, int columns,
                       int rows, int black_is_1);
// The same with every parameter of the PostScript filter, EndOfLine and
// EndOfBlock included.
int CCITTFaxDecodeInitParams(const PSObject& source, int close_source, const pellix::ps::CCITTFaxParams& params);

// The copy target: every compressed byte a filter consumes is also written
// to it, when it was set as the filter's data began. None clears it.
void PS_SetCopyTarget(PSStream* target);
PSStream* PS_CopyTarget();
