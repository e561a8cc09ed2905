// Shared between the text and the token forms of the scanner: what one
// step of reading gives. Not for use outside the scanner.
#pragma once

#include <cstdint>

#include "ps/object.h"
#include "ps/stream.h"

enum PSScanStep {
    SCAN_TOKEN,  // *token holds an object
    SCAN_OPEN,   // '{'
    SCAN_CLOSE,  // '}'
    SCAN_END,    // end of the stream between tokens
    SCAN_ERROR,  // *error holds the error id
};

// One step of the token form (compiled VM files).
PSScanStep PS_token_mode_step(PSStream* s, PSObject* token, int32_t* error);
