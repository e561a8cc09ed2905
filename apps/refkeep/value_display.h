// Values as the windows show them: UTF-8 text in which a macro reference
// appears as the name between guillemets (U+00AB, U+00BB). Text that is
// not UTF-8 (older Latin-1 files) is shown as Latin-1.
#pragma once

#include <string>

std::string DisplayValue(const std::string& stored);
// The stored form of a shown (UTF-8) text.
std::string StoredValue(const std::string& shown);
