/* The engine records as a C compiler lays them out, for comparison with
   the program's C++ view of the same header. */
#include <stddef.h>

#include "dvi/dvibuf.h"

size_t dvibuf_layout_c(int field)
{
    switch (field) {
    case 0: return sizeof(DVIBUF);
    case 1: return offsetof(DVIBUF, page_offsets);
    case 2: return offsetof(DVIBUF, page_backgrounds);
    case 3: return offsetof(TeXNameRec, version);
    case 4: return offsetof(TeXNameRec, name);
    case 5: return sizeof(TeXFontInfo);
    case 6: return offsetof(TeXFontInfo, name);
    case 7: return sizeof(TeXPauseRequest);
    case 8: return offsetof(TeXFileRec, name);
    case 9: return offsetof(TeXFileRec, position);
    default: return 0;
    }
}
