// The scanner: reads the next object from a stream. Procedure bodies are
// collected on the operand stack while they are scanned, so a procedure of
// any length costs no scanner memory, and a run over several strings can
// continue a procedure that an earlier string left open.
#pragma once

#include <cstdint>

#include "ps/object.h"
#include "ps/stream.h"

// Set by "setpacking": scanned procedures become packed arrays.
extern int PS_Packing;

// Longest string the scanner builds: a longer text string gives
// "limitcheck"; hexadecimal and ASCII85 strings keep what fits.
constexpr uint32_t PS_MAX_SCANNED_STRING = 16u << 20;
// Longest name or number token; a longer run of regular bytes continues
// as the next token.
constexpr uint32_t PS_MAX_SCANNED_NAME = 127;
// Procedures nested deeper are flattened into the innermost one.
constexpr size_t PS_MAX_PROCEDURE_DEPTH = 64;

// Reads the next token into *object. Returns 0, or "endoffile" at the end
// of the stream between tokens, "syntaxerror", "limitcheck", "undefined"
// (//name of nothing), "VMerror". With reset, a procedure left open by an
// earlier call is discarded first and the end of the stream inside a
// procedure is a "syntaxerror"; without, the end of the stream inside a
// procedure gives "endoffile" and keeps what was collected, so that the
// next call continues the procedure.
int32_t PS_token(PSStream* stream, PSObject* object, int reset);

// Builds the character tables and closes any open procedure.
void PS_InitCharClasses();

// Depth of procedures open in the scanner.
int PS_ScanDepth();

// The open procedures, set aside while a nested run uses the scanner.
struct PSScanSuspension {
    int depth;
    int ignored_levels;  // braces open beyond the nesting limit
    int* starts;  // operand counts where each open procedure began
};
PSScanSuspension PS_SuspendScanner();
void PS_ResumeScanner(PSScanSuspension suspended);

// Parses a complete token text as a number. True with the integer or real
// in *number; false when the text is a name.
bool PS_scan_number(const char* text, size_t length, PSObject* number);
