// Which operators document content may run. Content (DVI specials,
// headers, EPS figures, PostScript files run safe) gets the PostScript
// language it needs to draw and nothing of the programs around it: every
// operator of every family is refused to it unless its name stands in the
// one reviewed list of content_operators.cpp. An operator a family
// registers later is refused until someone adds it there on purpose.
//
// The execution loop asks PS_ContentOperatorCheck before it runs an
// operator; while the interpreter is safe a refused operator raises
// "invalidaccess" with the operator as the command, and nothing else
// happens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether an operator registered under this name (a filter's name with
// its leading '/', as in the families' tables) is in the reviewed list.
bool PS_ContentMayRunName(const char* name);

// Takes the permissions of the operators of PS_Families, as registered:
// called once by PS_Init after the families are known.
void PS_GrantContentOperators();

// "invalidaccess" when the interpreter is safe and the operator with this
// value (family x 256 + index) is not granted to content, else 0.
int32_t PS_ContentOperatorCheck(uint32_t code);

// Every operator of PS_Families, with its value and registered name: what
// a test walks to see each refused operator refused.
struct PSRegisteredOperator {
    uint32_t code;
    std::string name;
};
std::vector<PSRegisteredOperator> PS_RegisteredOperators();
