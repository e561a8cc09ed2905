// Smooth shadings of the seven PostScript LanguageLevel 3 ShadingTypes:
// the parsed record, shfill, the mesh data reader and the painters.
//
// shfill offers the parsed record to the output driver's Shading
// procedure first; a driver that declines gets the shading as many
// flat-coloured pieces (rectangles, bands, rings, triangles, patch
// outlines), each filled through the driver's Fill in the shading's colour
// space, split until neighbouring colours differ by no more than the
// graphics state's smoothness, and never more than SHADING_MAX_DEPTH
// levels deep. Background, BBox and AntiAlias are kept but do not change
// the painting.
#pragma once

#include <cstdint>

#include "graphics/color_space.h"
#include "graphics/function.h"
#include "graphics/matrix.h"
#include "ps/object.h"

constexpr int SHADING_MAX_FUNCTIONS = 4;
constexpr int SHADING_MAX_DEPTH = 10;
// x and y pairs, then one pair per colour value.
constexpr int SHADING_DECODE_SIZE = 4 + 2 * COLOR_MAX_COMPONENTS;

struct ShadingRecord {
    PSDict* dictionary;
    uint8_t type;  // ShadingType 1..7
    uint8_t bits_per_coordinate, bits_per_component, bits_per_flag;
    ColorSpace color_space;  // its level-0 component count is c
    int32_t has_bbox;
    float bbox[4];
    float background[4];     // the first is -1 when Background is absent
    int32_t function_count;  // 0, 1, or c one-output functions
    FunctionRecord functions[SHADING_MAX_FUNCTIONS];
    float domain[4];         // type 1: x0 x1 y0 y1; types 2, 3: t0 t1
    Matrix matrix;           // type 1
    float coords[6];         // type 2: x0 y0 x1 y1; type 3: x0 y0 r0 x1 y1 r1
    int32_t extend[2];
    PSObject data_source;    // array, string or file of a mesh
    int32_t vertices_per_row;
    float decode[SHADING_DECODE_SIZE];
};

// The number of colour components c of the shading's space.
inline int Shading_Components(const ShadingRecord* s) { return s->color_space.components[0]; }

// Parses a shading dictionary. Returns 0 or an error id; the record then
// holds nothing that needs freeing. Otherwise Shading_Free gives back its
// function records.
int32_t Shading_Parse(const PSObject& dictionary, ShadingRecord* record);
void Shading_Free(ShadingRecord* record);

// The colour at the given inputs: one function's outputs, output i of
// function i for an array of functions, or the c inputs copied.
void Shading_ApplyFunction(const ShadingRecord* record, const float* inputs, float* colour);

// The body of "shfill" and of shading patterns: parse, offer to the
// driver, paint. 0 or the parsing error; the graphics state is as before.
int32_t PS_shfill(const PSObject& dictionary);

// The painter for the record's type; "unregistered" after "ERROR: Yet not
// supported shading type" for any other type.
int32_t Paint_Shadding(ShadingRecord* record);

// Mesh data: what Shading_ReadValue reads.
constexpr int SHADING_READ_FLAG = -1;
constexpr int SHADING_READ_X = 0;
constexpr int SHADING_READ_Y = 1;
constexpr int SHADING_READ_COLOUR = 2;  // colour value i is SHADING_READ_COLOUR + i
constexpr int SHADING_END_OF_DATA = 4;

// Starts reading the record's DataSource from its beginning (a file is
// set back to position 0).
void Shading_StartMesh(const ShadingRecord* record);
// Reads one value; a flag comes back as its integer value, coordinates
// and colour values decoded. 0, or SHADING_END_OF_DATA.
int Shading_ReadValue(const ShadingRecord* record, int which, float* out);
// One vertex colour: a parametric value through the functions, or c
// colour values. 0 or SHADING_END_OF_DATA.
int Shading_ReadColor(float* colour, const ShadingRecord* record);
// After a mesh from a file: reads the file to its end and reports bytes
// that were left over.
void Shading_FinishMesh(const ShadingRecord* record);

