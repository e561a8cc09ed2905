// The text of the box that asks whether to install a missing file.
#pragma once

#include <string>

namespace pellix::lokadis_gui {

// Names the file (from its network path ":package:folder/name", or the
// package of the request "index+package" when the path is not known) and
// where it comes from (the mirror, or "the configured mirror").
std::string DownloadQuestion(const char* network_path, const char* request, const char* mirror);

}  // namespace pellix::lokadis_gui
