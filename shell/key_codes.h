// Key codes as the scripts know them.
#pragma once

#include <cstdint>

// The toolkit's codes 300..396 (the special keys) become 128..224, codes
// 193..212 become 225..244, all others stay. A result of 0 is reported as
// an error (a key the script can never bind).
int Map_KeyCode(int toolkit_code);

// The integer parameter "UndefinedKey": a key the script left unhandled
// (key code in the low byte, modifier bits above), 0 when none.
extern int32_t App_UndefinedKey;
