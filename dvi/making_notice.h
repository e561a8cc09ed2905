// What a program tells its user while Lokadis makes or downloads a file
// the pages need (its state notifier's text): the font and resolution a
// bitmap font is made at, so that a pane waiting for it is not a pane
// that does nothing.
#pragma once

#include <string>

// "mktexpk cmr10.144pk" (a make command, its tool maybe named by a path
// and followed by options, then the file it makes) gives "making font
// cmr10 at 144 dpi"; another make ("mktextfm cmr10") "making cmr10"; any
// other state, as "Download", stays as it is.
std::string Making_Notice(const std::string& state);
