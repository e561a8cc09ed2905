// Following a DVI file that TeX rewrites: the shown document is looked at
// when the user comes back to the viewer and every half second; a new
// version that reads whole replaces the pages shown, on the same page.
#pragma once

namespace sevok {

// 1 when the current document was rescanned and the view redrawn from the
// new file, else 0 (no document, unchanged, or not readable whole yet:
// the old pages stay until it is).
int Reload_DVI_Document();

// The same for the half-second look: nothing is done or reported while
// the file is the version shown, or the version that was found not whole
// the last time (a damaged file is not read again until it changes).
int Reload_If_Changed();

}  // namespace sevok
