// Key codes as the scripts know them.
#pragma once

// The toolkit's codes 300..396 (the special keys) become 128..224, codes
// 193..212 become 225..244, all others stay. A result of 0 is reported as
// an error (a key the script can never bind).
int Map_KeyCode(int toolkit_code);
