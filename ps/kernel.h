// Bringing the interpreter up.
#pragma once

#include <cstdint>

#include "ps/exec.h"

// Starts the interpreter once per process: both VMs, the error and type
// names, the operand stack, the file table, systemdict with the operators
// of every family (filterdict for names beginning with '/'), userdict,
// globaldict, customdict (globaldict itself unless separate_customdict),
// statusdict, internaldict, errordict and $error, the dictionary stack,
// and each family's init routine in table order. families is an array
// ended by a row without names whose row 0 is overwritten with the core
// family; none means the core family alone. Returns 1, or 0 when memory
// for the kernel's arrays runs out or a family's init fails. Later calls
// return 1 and change nothing.
//
// Dictionary sizes come from the configuration's [memory] section
// ("systemdict_extrasize", "userdict_size", ...) with the usual defaults.
// After its init routine each family's file is searched in the "VM" type
// (a leading '/' stripped; a name without extension is also tried with
// ".ps", the text form) and run: a ".vm" file through the VM file
// reader, anything else as PostScript text. A file that is missing or
// fails makes the start-up fail (0); later calls give the same answer.
int PS_Init(const char* product, PSOpFamily* families, int separate_customdict);

extern PSDict* PS_filterdict;
extern PSDict* PS_statusdict;
extern PSDict* PS_internaldict;

// Ids of the type names, indexed by type number (16: "invalidtype").
extern int32_t PS_TypeNameIds[17];
