// Smooth shadings in the document: functions and shadings written once
// each as PDF objects (or PostScript definitions) and reused when painted
// again, the driver's Shading procedure, and SVG gradients.
#pragma once

#include <cstdint>

#include "graphics/shading.h"
#include "ps/stream.h"

constexpr int PDFWRITE_MAX_SUBFUNCTIONS = 32;

// A function written to the document, with copies of its arrays in the
// writer's pool (the dictionary may be gone before the document ends).
struct FunctionNode {
    FunctionNode* next;
    int number;
    int type, m, n;
    PSObject* domain;  // 2m
    PSObject* range;   // 2n, or none
    // Sampled.
    int order, bits;
    uint8_t* samples;
    uint32_t sample_bytes;
    PSObject* encode;  // 2m, or none
    PSObject* decode;  // 2n, or none
    PSObject* size;    // m
    // Exponential.
    PSObject* c0;  // n, or none
    PSObject* c1;  // n, or none
    float exponent;
    // Stitching.
    int k;
    int subfunctions[PDFWRITE_MAX_SUBFUNCTIONS];
    PSObject* bounds;         // k - 1
    PSObject* stitch_encode;  // 2k
};

// A shading written to the document. Mesh data given as an array of
// numbers are kept packed as the binary data they are written as.
struct ShadingNode {
    ShadingNode* next;
    int number;  // "/Sh<number>"
    int object;
    bool painted;  // on the current page
    int type, components;
    int function_count;
    int functions[SHADING_MAX_FUNCTIONS];
    bool has_bbox;
    float bbox[4];
    float domain[4];
    float matrix[6];
    float coords[6];
    int extend[2];
    // Mesh data: 1 bytes (string or packed array), 2 a file (never shared).
    int data_kind;
    uint8_t* data;
    uint32_t data_length;
    int bits_per_coordinate, bits_per_component, bits_per_flag;
    int vertices_per_row;
    float decode[SHADING_DECODE_SIZE];
};

// "[" + the numbers separated by blanks + "]": integers "%d", reals as
// the writer writes reals; anything else is reported and written "0".
void PDFWrite_PutNumberArray(const PSObject* numbers, PSStream* s, int count);
// Both absent, or both present with equal values.
bool PDFWrite_NumbersEqual(const PSObject* a, const PSObject* b, int count);

// The number of an equal function already written, else of the one
// written now.
int PDFWrite_RegisterFunction(const FunctionRecord* function);
// An equal shading already written, else the one written now; none when
// the pool is out.
ShadingNode* PDFWrite_RegisterShading(const ShadingRecord* shading);

// Mesh data given as an array, packed: 8-bit flags, 16-bit coordinates,
// 8-bit colour values with the decode ranges they need. False when the
// array holds no whole vertex.
bool PDFWrite_PackMesh(const ShadingRecord* shading, uint8_t** data, uint32_t* length, float* decode);

// Driver slot 14: 1 when the shading was written (PDF and PostScript:
// every type; SVG: axial and nested radial ones), else 0.
int PDFWrite_Shading(ShadingRecord* shading);

// At StartDoc: no functions, shadings or gradients yet.
void PDFWrite_ResetShadings();
// EndPage: the page's "/Shading" resources; the painted marks are cleared.
void PDFWrite_WriteShadingResources(PSStream* s);

// SVG gradients, numbered "Sh<n>" across the document.
int SVGWrite_LinearGradient(const ShadingRecord* shading, const float* c0, const float* c1);
int SVGWrite_RadialGradient(const ShadingRecord* shading, float cx, float cy, float fx, float fy, float r, float r0,
                            bool reversed, const float* c0, const float* c1, bool extend_start);
int SVGWrite_GradientStops(const ShadingRecord* shading, float t0, const float* c0, float t1, const float* c1,
                           int depth, bool reversed, float offset_start);
