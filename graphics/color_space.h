// Colour spaces: the parsed record, the parser and setcolor's resolution
// of components down to device RGB.
//
// A space nests at most four levels deep (Pattern over Indexed over
// Separation over its alternative, say); level 0 is the space as set. The
// fields a family needs at one level (its family code, component count,
// colorant and tint transform) are kept per level; Indexed occurs only at
// level 0 or 1 and the CIE families only as the innermost level, so their
// fields are kept once.
#pragma once

#include <cstdint>

#include "ps/exec.h"
#include "ps/object.h"

constexpr int COLOR_SPACE_LEVELS = 4;
constexpr int COLOR_MAX_COMPONENTS = 32;

enum ColorFamily : int32_t {
    CS_PATTERN = 0,
    CS_INDEXED = 1,
    CS_SEPARATION = 2,
    CS_DEVICEN = 3,
    CS_DEVICEGRAY = 4,
    CS_DEVICERGB = 5,
    CS_DEVICECMYK = 6,
    CS_CIEBASEDA = 7,
    CS_CIEBASEDABC = 8,
    CS_CIEBASEDDEF = 9,
    CS_CIEBASEDDEFG = 10,
};

struct ColorSpace {
    PSObject space;  // as given; a name is kept as a one-element array
    int32_t family[COLOR_SPACE_LEVELS];
    uint8_t components[COLOR_SPACE_LEVELS];
    PSObject pattern;  // the current pattern dictionary, or null
    float values[COLOR_MAX_COMPONENTS];  // the level-0 components as last set
    int32_t hival;                       // Indexed
    PSObject lookup;                     // Indexed: string or procedure
    PSObject colorant[COLOR_SPACE_LEVELS];  // Separation: a name; DeviceN: the array of names
    PSObject tint[COLOR_SPACE_LEVELS];      // Separation and DeviceN
    float RangeLMN[6];
    PSObject DecodeLMN[3];
    float MatrixLMN[9];
    float WhitePoint[3];
    float BlackPoint[3];
    float RangeA[2];
    PSObject DecodeA;
    float MatrixA[3];
    float RangeABC[6];
    PSObject DecodeABC[3];
    float MatrixABC[9];
    float RangeDEF[6];
    PSObject DecodeDEF[3];
    float RangeHIJ[6];
    PSObject Table;
    float RangeDEFG[8];
    PSObject DecodeDEFG[4];
    float RangeHIJK[8];
};

// Makes the one-element arrays that stand for the device families (once).
// 0, or 1 when memory runs out.
int ColorSpace_Start();

// A DeviceGray record with gray 0.
void ColorSpace_InitGray(ColorSpace* record);

// Parses a space (name or array) into the record from the given level on
// (0 from callers). Returns 0 or an error id; see the operator notes in
// graphics/ops_color.cpp for which error means what. A fifth level gives
// "limitcheck".
int32_t Parse_ColorSpace(const PSObject& space, ColorSpace* record, int level);

// Resolves the components of the given level down to device RGB and makes
// that the current colour (graphics state, driver). Level 0 also stores
// the components in the record. pattern: the pattern dictionary for a
// Pattern space, else null. Returns 0 or an error id.
int32_t PS_setcolor(ColorSpace* record, int level, const PSObject& pattern, const float* values);

// The colour PostScript gives a space when it is set: 0 for device and CIE
// components (held to their ranges), black for CMYK, the full tint for
// Separation and DeviceN, index 0 for Indexed; Pattern has none (0).
int ColorSpace_InitialColor(const ColorSpace* record, float* values);

// Runs proc on the inputs (pushed as reals) and takes exactly outputs
// numbers back; the operand stack is restored afterwards. A failing
// procedure is reported through handleerror and its error returned; a
// wrong number of results gives "ERROR: invalid number of components in
// <name>" and "rangecheck". Outputs not produced are 0.
int32_t Run_ColorProc(const PSObject& proc, const char* name, int inputs, const float* in, int outputs, float* out);
