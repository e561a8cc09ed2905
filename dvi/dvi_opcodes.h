// Opcodes of the DVI format (TeX's device-independent output, id byte 2).
#pragma once

enum DVI_Opcode : int {
    DVI_SET_CHAR_0 = 0,
    DVI_SET1 = 128,
    DVI_SET_RULE = 132,
    DVI_PUT1 = 133,
    DVI_PUT_RULE = 137,
    DVI_NOP = 138,
    DVI_BOP = 139,
    DVI_EOP = 140,
    DVI_PUSH = 141,
    DVI_POP = 142,
    DVI_RIGHT1 = 143,
    DVI_W0 = 147,
    DVI_X0 = 152,
    DVI_DOWN1 = 157,
    DVI_Y0 = 161,
    DVI_Z0 = 166,
    DVI_FNT_NUM_0 = 171,
    DVI_FNT_NUM_63 = 234,
    DVI_FNT1 = 235,
    DVI_FNT4 = 238,
    DVI_XXX1 = 239,
    DVI_XXX4 = 242,
    DVI_FNT_DEF1 = 243,
    DVI_FNT_DEF4 = 246,
    DVI_PRE = 247,
    DVI_POST = 248,
    DVI_POST_POST = 249,
    // A page start without \count1..\count9: opcode, \count0, back pointer.
    DVI_COMPACT_BOP = 254,
    DVI_FILL = 223,
};

constexpr int DVI_ID_BYTE = 2;
constexpr int DVI_BOP_LENGTH = 45;  // opcode, ten counts, back pointer

// Bytes of parameters that follow an opcode of the page commands whose
// length does not depend on their contents (everything but bop, xxx,
// fnt_def and pre), or -1 for those and for the undefined opcodes.
int DVI_Fixed_Parameter_Bytes(int opcode);
