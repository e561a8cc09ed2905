/*
 * Turns an errno value into message text, keeping strerror's wording in parentheses after "disk
 * full".
 */
#include "platform/failure_cause.h"

#include <cerrno>
#include <cstring>

namespace pellix::platform {

std::string failure_cause(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return "disk full (" + std::string(std::strerror(error)) + ")";
    return std::strerror(error);
}

}  // namespace pellix::platform
