// The Type 1 charstring interpreter (Adobe Type 1 Font Format, chapter 6).
//
// One glyph's charstring is decrypted byte by byte and run; its path
// operators append device-unit elements through a PathBuilder whose CTM is
// the glyph-space transformation (font matrix x CTM). Everything the
// charstring reaches outside itself (subroutines, the accented-character
// components of seac, and the PostScript operand stack that callothersubr
// and pop share with the OtherSubrs procedures) goes through a
// Type1Glyphs record, so the interpreter runs without a font dictionary
// and tests can drive it with plain byte strings.
//
// Faults inside a charstring never stop the caller: unknown codes post a
// message and the interpretation goes on; a charstring that exceeds the
// interpreter's limits (operand stack, nesting) posts a message and its
// glyph ends where it stands.
#pragma once

#include <cstdint>

#include "graphics/path_build.h"

// Room for operands: the format needs 24, fonts in the wild a little more.
constexpr int CHARSTRING_STACK = 128;
// Subroutine calls may nest ten deep in the format; a deeper nesting is a
// self-calling subroutine and ends the glyph.
constexpr int CHARSTRING_MAX_NESTING = 10;
constexpr int CHARSTRING_FLEX_POINTS = 7;
// StandardEncoding code that has no glyph (seac).
constexpr int CHARSTRING_NO_GLYPH = -1;

// A charstring's bytes, still encrypted unless lenIV is negative.
struct CharStringBytes {
    const uint8_t* bytes;
    int32_t length;
};

// What a charstring reaches outside itself. Every procedure gets context.
struct Type1Glyphs {
    void* context;
    int32_t lenIV;           // leading random bytes; negative: not encrypted
    int32_t subr_count;      // entries of Private /Subrs
    int32_t othersubr_count; // entries of Private /OtherSubrs (0 when absent)
    // Subroutine i (0 <= i < subr_count): 1 with its bytes, else 0.
    int (*subr)(void* context, int32_t index, CharStringBytes* out);
    // The charstring of the glyph StandardEncoding names at code (seac):
    // 1 with its bytes, else 0 after the host has said what is missing.
    int (*standard_glyph)(void* context, int32_t code, CharStringBytes* out);
    // The PostScript operand stack of callothersubr and pop.
    void (*push_integer)(void* context, int32_t value);
    // 1 with the number popped; 0 when the stack is empty; -1 when its top
    // is not a number (left in place).
    int (*pop_number)(void* context, float* out);
    // Takes one object off (flex end).
    void (*drop)(void* context);
    // Runs OtherSubrs[index] (index >= 4).
    void (*run_othersubr)(void* context, int32_t index);
};

// The state of one glyph, shared by its subroutines and seac components.
struct CharStringRun {
    const Type1Glyphs* glyphs;
    PathBuilder path;
    float stack[CHARSTRING_STACK];
    int32_t count;
    float width;             // from hsbw or sbw; 0 when neither ran
    float sidebearing;       // hsbw/sbw sbx, exactly: fonts give fractions through div
    bool flex;
    int32_t flex_count;      // moves recorded since flex start (may pass 7)
    float flex_points[CHARSTRING_FLEX_POINTS][2];
    int32_t nesting;         // subroutine depth of the byte being run
    bool in_seac;            // running a component: no seac inside it
    bool ended;              // a limit was passed: nothing more is run
    bool width_only;         // measuring: the run ends once hsbw or sbw set the width
};

// A run over the given tables and path, with an empty stack.
void CharString_Begin(CharStringRun* run, const Type1Glyphs* glyphs, const PathBuilder& path);

// Runs one charstring (a glyph, or a component of seac) and returns the
// width its hsbw or sbw set (0 when neither ran).
float Type1_RunCharString(CharStringRun* run, const uint8_t* bytes, int32_t length);
