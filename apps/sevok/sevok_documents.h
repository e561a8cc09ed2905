// The viewer's documents are DVI files on disk, read through the core's
// document cache. The viewer has no TeX engine, so a path that names the
// engine's document ('*' in front) opens nothing here.
//
// Every operation that reads a document reopens its file and compares the
// file's change stamp with the one of the last prescan; a file that a TeX
// run rewrote meanwhile is prescanned again before its pages are walked.
#pragma once

#include <string>

#include "dvi/dvi_document.h"

namespace sevok {

// Paths longer than this are refused, before and after they are made
// absolute.
constexpr size_t DVI_PATH_LIMIT = 255;

// Opens `path` ("NAME" also tries "NAME.dvi") through the document cache.
// With `engine_flag` 0 a leading '*' sets it; a flagged path gives none.
// The document's state tells the caller what happened: 0 new, 1 rescanned,
// 2 activated from the cache (the caller makes it current and runs its
// outline script), 3 already `current`. None when the file cannot be
// opened, is not a readable DVI file, or the path is too long.
DVI_Document* Open_DVI_Document(const std::string& path, DVI_Document* current, int engine_flag = 0);

// Picks up a file that changed since its last prescan. Returns 1 when the
// document was rescanned (state 1; also when the file could not be
// reopened, so the caller still drops its cached pages), else 0: state 3
// when unchanged; the document as it was while the new version does not
// read whole (TeX still writing it); 0 without a document or when the
// file is gone.
int dvi_reload(DVI_Document* document);

}  // namespace sevok
