// The spelling operators. Each body takes its operands from the operand
// stack and returns 0 or the result of raising an error (the stack then is
// as it was on entry), so that the editor's operator family dispatches to
// them directly.
//
//   array|dict setspelldict -
//   - currentspelldict array|dict|null
//   mark [bool] bool bool int setspellparams -
//   string checkword bool
//   word alphabet proc correctionforall -
//   string RadEruDIC.LookupWord bool
#pragma once

#include <cstdint>

#include "ps/exec.h"

int32_t SpellOp_setspelldict(PSExecFrame* frame, PSObject* op);
int32_t SpellOp_currentspelldict(PSExecFrame* frame, PSObject* op);
int32_t SpellOp_setspellparams(PSExecFrame* frame, PSObject* op);
int32_t SpellOp_checkword(PSExecFrame* frame, PSObject* op);
int32_t SpellOp_correctionforall(PSExecFrame* frame, PSObject* op);
int32_t SpellOp_LookupWord(PSExecFrame* frame, PSObject* op);

// The six operators as a family of their own, for programs that check
// spelling without the editor's whole family (tools, benches, tests). Its
// init registers the spelling parameters.
extern const PSOpFamily Spell_Family;
