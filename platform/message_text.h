// Printing outside text (file names, document text, DVI specials, lines a
// child process wrote) inside the suite's own messages. A terminal or a log
// viewer acts on control bytes, so a hostile file name could move the cursor,
// retitle the window or hide the rest of a message; these bytes are shown as
// escapes instead.
#pragma once

#include <string>
#include <string_view>

namespace pellix::platform {

// `text` with every byte a terminal could act on written as an escape:
// \n, \r and \t by name, the other C0 controls, DEL, C1 controls written in
// UTF-8 and bytes that are not part of well-formed UTF-8 as \xHH. Printable
// ASCII and well-formed UTF-8 (accented names) stay as they are; so does the
// backslash, which TeX text is full of.
std::string escape_control_bytes(std::string_view text);

}  // namespace pellix::platform
