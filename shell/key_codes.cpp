/*
 * Maps toolkit key codes to the scripts' codes and holds the unhandled key.
 */
#include "shell/key_codes.h"

#include <cstdio>

#include "lokadis/lokadis.h"
#include "shell/shell_post.h"

int32_t App_UndefinedKey = 0;

int Map_KeyCode(int code) {
    int mapped = code;
    // The ranges meet without overlap: 396 becomes 224, 193 becomes 225. Only code 0 gives 0.
    if (code >= 300 && code <= 396) mapped = code - 172;
    else if (code >= 193 && code <= 212) mapped = code + 32;
    if (mapped == 0) {
        char detail[48];
        std::snprintf(detail, sizeof detail, "Key=%d(%x)", code, static_cast<unsigned>(code));
        Shell_Post("ERROR: ZERO Key: ", detail, LKD_KIND_ERROR);
    }
    return mapped;
}
