/*
 * Gives the length of a command's parameters from its opcode alone, mostly as the distance from
 * the first opcode of its family, so that a caller can step over a command without running it.
 */
#include "dvi/dvi_opcodes.h"

int DVI_Fixed_Parameter_Bytes(int opcode)
{
    if (opcode < DVI_SET1)
        return 0;
    if (opcode <= DVI_SET1 + 3)
        return opcode - DVI_SET1 + 1;
    if (opcode == DVI_SET_RULE || opcode == DVI_PUT_RULE)
        return 8;
    if (opcode >= DVI_PUT1 && opcode <= DVI_PUT1 + 3)
        return opcode - DVI_PUT1 + 1;
    if (opcode == DVI_NOP || opcode == DVI_EOP || opcode == DVI_PUSH || opcode == DVI_POP)
        return 0;
    // right, w, x, down, y, z: each family is a zero-parameter form (except
    // right and down) followed by the 1..4-byte forms.
    if (opcode >= DVI_RIGHT1 && opcode < DVI_W0)
        return opcode - DVI_RIGHT1 + 1;
    // w0 has no parameter and moves by the stored amount, so the distance is the length: 149 - 147
    // = 2 bytes.
    if (opcode >= DVI_W0 && opcode < DVI_X0)
        return opcode - DVI_W0;
    if (opcode >= DVI_X0 && opcode < DVI_DOWN1)
        return opcode - DVI_X0;
    if (opcode >= DVI_DOWN1 && opcode < DVI_Y0)
        return opcode - DVI_DOWN1 + 1;
    if (opcode >= DVI_Y0 && opcode < DVI_Z0)
        return opcode - DVI_Y0;
    if (opcode >= DVI_Z0 && opcode < DVI_FNT_NUM_0)
        return opcode - DVI_Z0;
    if (opcode >= DVI_FNT_NUM_0 && opcode <= DVI_FNT_NUM_63)
        return 0;
    if (opcode >= DVI_FNT1 && opcode <= DVI_FNT4)
        return opcode - DVI_FNT1 + 1;
    return -1;
}
