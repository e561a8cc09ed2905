// Handlers of the core operators on composite objects, loops, types,
// conversions, memory and printing (declared apart from the stack and
// arithmetic handlers).
#pragma once

#include "ps/core_ops.h"

// Arrays and packed arrays.
int32_t OP_array(PSOpCall&);
int32_t OP_endarray(PSOpCall&);
int32_t OP_length(PSOpCall&);
int32_t OP_get(PSOpCall&);
int32_t OP_put(PSOpCall&);
int32_t OP_forceput(PSOpCall&);
int32_t OP_getinterval(PSOpCall&);
int32_t OP_putinterval(PSOpCall&);
int32_t OP_aload(PSOpCall&);
int32_t OP_astore(PSOpCall&);
int32_t OP_forall(PSOpCall&);
int32_t OP_setpacking(PSOpCall&);
int32_t OP_currentpacking(PSOpCall&);
int32_t OP_packedarray(PSOpCall&);
// The composite forms of "copy"; OP_copy hands them over.
int32_t OP_copycomposite(PSOpCall&);

// Strings.
int32_t OP_string(PSOpCall&);
int32_t OP_unistring(PSOpCall&);
int32_t OP_anchorsearch(PSOpCall&);
int32_t OP_search(PSOpCall&);
int32_t OP_token(PSOpCall&);
int32_t OP_cvu(PSOpCall&);

// Dictionaries and the dictionary stack.
int32_t OP_dict(PSOpCall&);
int32_t OP_dynamicaldict(PSOpCall&);
int32_t OP_freedict(PSOpCall&);
int32_t OP_maxlength(PSOpCall&);
int32_t OP_undef(PSOpCall&);
int32_t OP_load(PSOpCall&);
int32_t OP_known(PSOpCall&);
int32_t OP_where(PSOpCall&);
int32_t OP_errordict(PSOpCall&);
int32_t OP_systemdict(PSOpCall&);
int32_t OP_globaldict(PSOpCall&);
int32_t OP_userdict(PSOpCall&);
int32_t OP_customdict(PSOpCall&);
int32_t OP_currentdict(PSOpCall&);
int32_t OP_countdictstack(PSOpCall&);
int32_t OP_cleardictstack(PSOpCall&);
int32_t OP_dictstack(PSOpCall&);

// Loops and the execution stack.
int32_t OP_for(PSOpCall&);
int32_t OP_repeat(PSOpCall&);
int32_t OP_loop(PSOpCall&);
int32_t OP_countexecstack(PSOpCall&);
int32_t OP_execstack(PSOpCall&);
int32_t OP_quit(PSOpCall&);

// Types, attributes and conversions.
int32_t OP_type(PSOpCall&);
int32_t OP_subtype(PSOpCall&);
int32_t OP_cvlit(PSOpCall&);
int32_t OP_cvop(PSOpCall&);
int32_t OP_cvx(PSOpCall&);
int32_t OP_xcheck(PSOpCall&);
int32_t OP_readwriteaccess(PSOpCall&);
int32_t OP_executeonly(PSOpCall&);
int32_t OP_noaccess(PSOpCall&);
int32_t OP_readonly(PSOpCall&);
int32_t OP_rcheck(PSOpCall&);
int32_t OP_wcheck(PSOpCall&);
int32_t OP_gcheck(PSOpCall&);
int32_t OP_null(PSOpCall&);
int32_t OP_cvi(PSOpCall&);
int32_t OP_cvn(PSOpCall&);
int32_t OP_cvr(PSOpCall&);
int32_t OP_cvrs(PSOpCall&);
int32_t OP_cvs(PSOpCall&);

// Memory and system.
int32_t OP_save(PSOpCall&);
int32_t OP_restore(PSOpCall&);
int32_t OP_vmstatus(PSOpCall&);
int32_t OP_setglobal(PSOpCall&);
int32_t OP_currentglobal(PSOpCall&);
int32_t OP_bind(PSOpCall&);
int32_t OP_usertime(PSOpCall&);
int32_t OP_realtime(PSOpCall&);

// Printing to the print line buffer.
int32_t OP_print(PSOpCall&);
int32_t OP_equals(PSOpCall&);
int32_t OP_stack(PSOpCall&);
int32_t OP_prompt(PSOpCall&);
