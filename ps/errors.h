// Error ids, the raising function, $error and errordict.
//
// Errors are the name ids of the PostScript error names; 0 is success.
// ".stopping." and "invalidexit" are control results of "stop" and "exit"
// rather than errors: they travel back through PS_exec without PS_error.
#pragma once

#include <cstdint>

#include "ps/object.h"

struct PSDict;
struct PSExecFrame;

// The error names in the order of the kernel's table; each id variable is
// PSE_ followed by the name (".stopping." gives PSE_stopping).
#define PS_ERROR_NAMES(X)                                                    \
    X(stopping, ".stopping.") X(dictfull, "dictfull")                        \
    X(dictstackoverflow, "dictstackoverflow")                                \
    X(dictstackunderflow, "dictstackunderflow")                              \
    X(execstackoverflow, "execstackoverflow") X(handlerror, "handlerror")    \
    X(interrupt, "interrupt") X(invalidaccess, "invalidaccess")              \
    X(invalidexit, "invalidexit") X(invalidfileaccess, "invalidfileaccess")  \
    X(invalidfont, "invalidfont") X(invalidrestore, "invalidrestore")        \
    X(ioerror, "ioerror") X(limitcheck, "limitcheck")                        \
    X(nocurrentpoint, "nocurrentpoint") X(rangecheck, "rangecheck")          \
    X(stackoverflow, "stackoverflow") X(stackunderflow, "stackunderflow")    \
    X(syntaxerror, "syntaxerror") X(timeout, "timeout")                      \
    X(typecheck, "typecheck") X(undefined, "undefined")                      \
    X(undefinedfilename, "undefinedfilename")                                \
    X(undefinedfiltername, "undefinedfiltername")                            \
    X(endoffile, "endoffile") X(undefinedresult, "undefinedresult")          \
    X(unmatchedmark, "unmatchedmark")                                        \
    X(undefinedresource, "undefinedresource")                                \
    X(unregistered, "unregistered") X(VMerror, "VMerror")                    \
    X(nowindow, "nowindow") X(nobuffer, "nobuffer")                          \
    X(protectedbuffer, "protectedbuffer") X(exitserver, "exitserver")

// Each is the name's id from the program's start on, never 0.
#define PS_DECLARE_ERROR_ID(var, text) extern int32_t PSE_##var;
PS_ERROR_NAMES(PS_DECLARE_ERROR_ID)
#undef PS_DECLARE_ERROR_ID

// The dictionaries of the error machinery, made by PS_Init.
extern PSDict* PS_errordict;
extern PSDict* PS_dollar_error;

// Raises an error: runs errordict's procedure for it (the object is pushed
// first) when there is one and no error procedure is running, and returns
// that procedure's result; otherwise records it in $error and returns the
// id.
int32_t PS_error(int32_t error, PSExecFrame* frame, const PSObject* object);

// Records an error in $error: newerror, errorname, command, ostack,
// dstack, estack. Returns the id.
int32_t PS_seterror(int32_t error, PSExecFrame* frame, const PSObject* object);

// True while an errordict procedure runs.
bool PS_ErrorProcedureRunning();

// Runs the executable name "handleerror", when some dictionary of the
// stack defines it, and returns error unchanged.
int32_t PS_handleerror(int32_t error);
