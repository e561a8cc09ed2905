/*
 * Reads an integer setting with atol: a present value without a leading number gives 0, not the
 * fallback.
 */
#include "fontconv/convert/convert_settings.h"

#include <cstdlib>

#include "lokadis/lokadis.h"

int32_t Convert_Setting(const char* key, int32_t fallback) {
    const char* value = LKDValue("PS2TTF", key);
    return value ? int32_t(std::atol(value)) : fallback;
}
