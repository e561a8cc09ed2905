// The cause of a failed file or transfer step, as a message names it: a
// full disk (or a used-up quota) is said as "disk full", which is what the
// user can act on; other errors keep the system's text.
#pragma once

#include <string>

namespace pellix::platform {

std::string failure_cause(int error);

}  // namespace pellix::platform
