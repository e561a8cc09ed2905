// The Windows special-folder numbers that INI values may name ("#26"),
// mapped to the user's folders on this system.
#pragma once

#include <optional>
#include <string>

namespace lokadis {

// The folder of special-folder number n, or nothing for a number this
// system has no folder for.
std::optional<std::string> special_folder(int n);

}  // namespace lokadis
