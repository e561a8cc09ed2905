// SHA-256 (FIPS 180-4), for the names of the figure cache's files.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

std::array<uint8_t, 32> SHA256_Digest(std::string_view data);
