// The engine's file-name records. The program keeps pointers to the name
// text (a buffer's TeX name), so a record lives as long as the library.
#pragma once

#include <string>

#include "dvi/dvibuf.h"

namespace orvane {

// The one record of `name` with output version `version`.
TeXNameRec* Name_Record(const std::string& name, int version = 0);

}  // namespace orvane
