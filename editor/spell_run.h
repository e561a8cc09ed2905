// Running a spelling dictionary's own procedures: the dictionary is begun,
// 16 spare operand slots keep the procedure from reaching the caller's
// objects, and the stacks are put back afterwards whatever it did.
#pragma once

#include <cstdint>

#include "ps/object.h"

struct PSDict;

// Executes the name key in dict with argument (when given) pushed on top of
// the spare slots. Returns 0 and the object the procedure left on top in
// *result (null when it left none), or the error that ended it after
// PS_handleerror reported it. A procedure that leaves more or fewer than
// one object is reported with warning_prefix ("HL-WARNING: ").
int32_t Spell_RunInDictionary(PSDict* dict, const char* key, const PSObject* argument,
                              const char* warning_prefix, PSObject* result);
