// Integer settings of the conversion, section "PS2TTF" of the
// installation's configuration.
#pragma once

#include <cstdint>

// The key's value read as an integer, or fallback when the key is absent.
int32_t Convert_Setting(const char* key, int32_t fallback);
