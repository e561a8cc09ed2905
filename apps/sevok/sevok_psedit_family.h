// The viewer's "PSEdit" family: it has no text editor, only the character
// tables the prolog reads and fills (category codes, upper and lower case)
// and the program's name. The tables are string objects over the
// program's own storage: a put into one changes the table itself.
#pragma once

#include <cstdint>

#include "ps/exec.h"

extern const PSOpName SevokEdit_OpNames[];
PSOpFamily SevokEdit_Family();

// The tables behind the operators (65536 entries each; the "-" tables 256).
uint8_t* SevokEdit_Catcodes();
uint16_t* SevokEdit_Uccodes();
uint16_t* SevokEdit_Lccodes();
