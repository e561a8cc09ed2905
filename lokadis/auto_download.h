// Installing a package that the network index knows, through the setup
// program, on the user's confirmation.
#pragma once

#include <string>

namespace lokadis {

enum class DownloadOutcome { kRequested, kNotConfirmed, kRefused, kCancelled };

// Asks the setup program to install the package of network_path (":pkg:
// path"), then restarts the cache, so that a new search sees what was
// installed. kNotConfirmed when nobody confirmed the install, kRefused when
// the package name is not a plain name, kCancelled when the user cancelled
// while another program's download went on; none of them sends anything.
DownloadOutcome download_and_install(const std::string& network_path);

}  // namespace lokadis
