// Filters: streams whose refill or flush procedure transforms what they
// read from a source stream or write to a target stream.
//
// Filters are made by name through one table (PS_newfilter); each row's
// constructor takes its operands from the operand stack (the source or
// target, an optional parameter dictionary on top, its own operands) and
// pops them only when it succeeds. A filter reads its source through the
// source's buffer; when the source slot was closed or handed out again
// (its generation changed), the filter's data simply ends.
#pragma once

#include <cstdint>

#include "ps/object.h"
#include "ps/stream.h"

struct PSDict;
struct PSExecFrame;

struct PSFilterDef {
    int32_t name_id;                   // interned on first use
    int32_t (*construct)(PSStream* s);  // 0 or an error id
    const char* name;
};

// Makes the filter named name_id from the operands on the stack into a
// new slot. 0 with the slot in *index, or "limitcheck" (no free slot),
// "undefinedfiltername" (no such row; no slot stays taken) or the
// constructor's error (the slot is freed again).
int32_t PS_newfilter(int32_t name_id, int* index);
// The same for a row of the caller's own (none: "undefinedfiltername"),
// for filters the program uses but PostScript cannot name.
int32_t Filter_Open(const PSFilterDef* row, const char* name, int* index);

// Makes the filter named name_id from the operands on the stack and
// pushes it: filterdict's definition of the name runs when it has one
// (*raised: its errors were raised where they happened), else
// PS_newfilter makes it (its error is returned, not raised).
int32_t Filter_Make(int32_t name_id, PSExecFrame* frame, bool* raised);

// Binds a decode filter's source: a procedure (a ProcDecode slot), a
// string (a memory slot over its bytes) or a file. *close_index is the
// new slot + 1 for the slots made here, 0 for a file.
int32_t Prepare_FilterSource(const PSObject& source, int* index, int* close_index, const char* name);
// Binds an encode filter's target: a string (a write-only slot writing
// into the string itself, stopping at its end) or a file.
int32_t Prepare_FilterTarget(const PSObject& target, int* index, int* close_index, const char* name);

// Records the source (or target) on the filter: the slot, its generation,
// and the slot closed with the filter: close_index, or the source itself
// when close_source is set.
void Filter_BindSource(PSStream* filter, int index, int close_index, bool close_source);

// The source when it is still the slot that was bound, else none.
PSStream* Filter_Source(PSStream* filter);

// Makes at least one byte of the source readable. False at its end.
bool Filter_SourceReady(PSStream* source);

// Reads CloseSource from a parameter dictionary (none: false).
int32_t Filter_CloseSource(const PSDict* dict, int* flag);

struct PSPredictorParams {
    int predictor = 1;
    int columns = 1;
    int colors = 1;
    int bits_per_component = 8;
};
// Reads Predictor, Columns, Colors and BitsPerComponent (none: defaults).
int32_t FilterPredictorParams(const PSDict* dict, PSPredictorParams* params);

// The zlib level of FlateEncode (0-9, default 1: fast). The PDF writer
// sets its own.
void PS_SetFlateLevel(int level);
int PS_FlateLevel();

// Constructors of the table's rows, in the files of each kind.
int32_t Filter_NewBufferWrite(PSStream* s);
int32_t Filter_NewBufferRead(PSStream* s);
int32_t Filter_NewEexecEncode(PSStream* s);
// eexecEncode writing its bytes as hexadecimal text, 64 digits a line: the
// private part of a PFA font. Not in the table.
int32_t Filter_NewEexecHexEncode(PSStream* s);
int32_t Filter_NewEexecDecode(PSStream* s);
int32_t Filter_NewPFBDecode(PSStream* s);
int32_t Filter_NewASCII85Decode(PSStream* s);
int32_t Filter_NewASCIIHexDecode(PSStream* s);
int32_t Filter_NewLZWDecode(PSStream* s);
int32_t Filter_NewLZWEncode(PSStream* s);
int32_t Filter_NewRunLengthDecode(PSStream* s);
int32_t Filter_NewFlateEncode(PSStream* s);
int32_t Filter_NewFlateDecode(PSStream* s);
int32_t Filter_NewProcDecode(PSStream* s);
int32_t Filter_NewStringDecode(PSStream* s);
int32_t Filter_NewSubFileDecode(PSStream* s);
int32_t Filter_NewNullEncode(PSStream* s);
int32_t Filter_NewReusableStreamDecode(PSStream* s);

// A procedure kept in a slot's state[0..1], and taken out again.
void Filter_SetProcedure(PSStream* s, const PSObject& proc);
PSObject Filter_Procedure(const PSStream* s);

// The refill of procedure sources: runs the slot's procedure and
// takes the string it leaves as the next data.
int ProcDecode_Read(PSStream* s);

// Bytes left in a ReusableStreamDecode filter, or -1 for any other stream.
int32_t Filter_BytesAvailable(const PSStream* s);

// The process-wide chain of BufferWrite chunks.
// Writes every chunk to the stream in order and empties the chain.
int BufferChunk_Flush(PSStream* target);
// Moves what a BufferWrite filter holds from position pos on into target
// and lets writing continue at pos.
int CopyBuffer(PSStream* buffer, int pos, PSStream* target);
