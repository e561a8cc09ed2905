// The file searches document content may ask of Lokadis: a plain lookup
// of a file name in one of the installation's font and TeX file types,
// "<type>name". Whatever else the request language offers (types that are
// search paths of their own, with a make command of their own, variable
// expansion, searches on behalf of another program, cache purges, the
// switches for tracing, making and downloading) changes or reveals more
// than the page needs, and is refused.
#pragma once

#include <string>

// Whether content may send this request to LKDFind.
bool PS_ContentMayLookUp(const std::string& request);
