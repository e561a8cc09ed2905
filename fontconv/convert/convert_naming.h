// The style and full name of a converted font, from the family name the
// caller gives, the font's own FullName, its weight and its italic flag.
#pragma once

#include <cstdint>
#include <string>

struct ConvertNames {
    std::string style;     // name ID 2
    std::string fullName;  // name ID 4
};

constexpr int32_t CONVERT_BOLD_WEIGHT = 500;

ConvertNames Convert_StyleNames(const std::string& familyName, const std::string& fontFullName, int32_t weight,
                                int32_t italic);
