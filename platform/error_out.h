// Failures reported through an optional error-text out-parameter.
#pragma once

#include <string>

namespace pellix::platform {

// Stores text in *error when the caller asked for it and returns false,
// so that a failing step reads `return fail(error, ...)`.
inline bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

}  // namespace pellix::platform
