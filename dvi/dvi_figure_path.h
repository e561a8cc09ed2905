// Where a figure a special names (psfile, PSfile=) is read from: as dvips
// finds it through kpathsea's figure path, the document's folder first,
// then the TeX tree (beamer's icons, the figures packages bring).
#pragma once

#include <string>

struct DVI_Document;

// The path of figure `name` of `document`. A name beginning '`' or '|' is
// a command, not a file, and an absolute name is a path already: both stay
// as they are, for the draw target to refuse or read. A relative name
// found in neither place is joined to the document's folder, where it was
// looked for first.
std::string DVI_Figure_Path(const DVI_Document* document, const std::string& name);
