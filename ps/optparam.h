// Integer parameters: native variables that scripts read and set by name
// ("getoptparam", "setoptparam"). Registration does not touch the
// interpreter, so it may happen before or after PS_Init.
#pragma once

#include <cstdint>

constexpr int PS_MAX_OPTPARAMS = 1024;

constexpr uint8_t PS_OPTPARAM_INTEGER = 3;
constexpr uint8_t PS_OPTPARAM_STRING = 7;

struct PSOptParam {
    int32_t name_id;      // 0 until the row is first looked up
    const char* name;     // the caller's text, kept
    uint8_t type;         // PS_OPTPARAM_INTEGER or PS_OPTPARAM_STRING
    int32_t* variable;    // an integer parameter's variable
    char* text;           // a string parameter's buffer (NUL-terminated)
    int32_t text_size;    // its size in bytes, the NUL included
};

// Binds variable to the parameter name (whose text must live for ever) and
// posts "INFO: Registering integer <name>". Returns the new row count, or
// 0 after "ERROR: Too many optparams, can't register integer <name>" when
// 1024 exist. The variable keeps its value; lookups take the first row
// registered under a name.
int PS_RegisterOptParam(const char* name, int32_t* variable);

// The same for a text buffer of size bytes (at least 1) that scripts read
// as a string and set with a copy cut to size - 1 bytes; posts "INFO:
// Registering string <name>" (the limit message says "string" too).
int PS_RegisterStringParam(const char* name, char* buffer, int32_t size);

// Row index of the parameter with that name id, or the row count when none.
int PS_findoptparam(int32_t name_id);

// The row at index (below the row count).
PSOptParam* PS_optparam(int index);
