// Function dictionaries of FunctionType 0 (sampled), 2 (exponential
// interpolation) and 3 (stitching), as the PostScript Language Reference
// (LanguageLevel 3) and PDF define them: parsed once into a record, then
// evaluated for every sample point of a shading.
//
// A record points into the dictionary's own arrays (Domain, Range, Encode,
// Decode, Size, C0, C1, Bounds), so the dictionary must outlive it. What
// the record owns itself (the subfunction records of a stitching function,
// samples read from a file) is given back by Function_Free.
#pragma once

#include <cstdint>

#include "ps/object.h"

// The evaluator keeps inputs and outputs in fixed arrays of this size; a
// dictionary asking for more is refused at parsing.
constexpr int FUNCTION_MAX_INPUTS = 16;
constexpr int FUNCTION_MAX_OUTPUTS = 16;
// Stitching functions nested deeper than this are refused: a dictionary
// that names itself among its Functions would otherwise recurse for ever.
constexpr int FUNCTION_MAX_NESTING = 8;

struct FunctionRecord {
    PSDict* dictionary;
    int32_t type;            // 0, 2 or 3
    int32_t m;               // inputs: Domain length / 2
    const PSObject* domain;  // 2m numbers
    int32_t n;               // outputs
    const PSObject* range;   // 2n numbers, or none

    // Sampled.
    int16_t order;           // 1 or 3, both evaluated multilinearly
    int16_t bits;            // BitsPerSample
    const uint8_t* samples;
    uint32_t sample_bytes;
    uint8_t* owned_samples;  // samples read from a file, or none
    const PSObject* encode;  // 2m numbers, or none
    const PSObject* decode;  // 2n numbers, or none (Range stands in)
    const PSObject* size;    // m integers, each at least 1

    // Exponential.
    const PSObject* c0;      // n numbers
    const PSObject* c1;      // n numbers
    float exponent;

    // Stitching.
    int32_t k;
    FunctionRecord* functions;  // k records, or none
    const PSObject* bounds;     // k - 1 numbers
    const PSObject* stitch_encode;  // 2k numbers
};

// Parses a function dictionary into the record. Returns 0, or the first
// problem: "undefined" (a required key is absent), "typecheck" (a key of
// the wrong type), "rangecheck" (a bad length or value, an unknown
// FunctionType, more than 16 inputs or outputs, a sample string shorter
// than Size needs, nesting deeper than 8), "VMerror". On an error the
// record holds nothing that needs freeing.
int32_t Function_Parse(const PSObject& dictionary, FunctionRecord* record);

// Gives back what the record owns; the record is empty afterwards.
void Function_Free(FunctionRecord* record);

// 0 when each of count objects is an integer or a real, else "typecheck".
int32_t Function_CheckNumbers(const PSObject* objects, uint32_t count);

// Evaluates m inputs into n outputs. Never fails: a record of an unknown
// type posts "ERROR Unknown function type ..." and leaves the outputs.
int32_t Function_Eval(const FunctionRecord* record, const float* inputs, float* outputs);
void Function_EvalSampled(const FunctionRecord* record, const float* inputs, float* outputs);
void Function_EvalExponential(const FunctionRecord* record, const float* inputs, float* outputs);
void Function_EvalStitching(const FunctionRecord* record, const float* inputs, float* outputs);

// The n samples that start at a bit offset, as unsigned integers.
void Function_ReadSamples(const FunctionRecord* record, uint64_t bit_offset, double* out);
// Multilinear interpolation over the inputs from `first` on: the first
// input with a nonzero fraction splits the work between the sample cell at
// the offset and the one a stride further along that input.
void Function_Interpolate(const FunctionRecord* record, const float* fractions, const uint64_t* strides,
                          double* out, uint64_t bit_offset, int first);

// A number object (integer or real) as a float.
inline float Function_Number(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<float>(o.value.integer) : o.value.real;
}
