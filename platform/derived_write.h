// Files the programs make under names a document chose: a tool's .aux,
// .bbl or .ind beside the source, the pages latex made. The folder they
// go to is the document's, and its author may have put a symbolic link
// there under the very name ("paper.aux -> ~/.bashrc"): so the new text is
// written whole to a temporary beside the name and renamed over it, which
// replaces the name and never writes into a file it leads to, and a name
// that is a link (or anything but a regular file) is refused and left as
// it is, with what it leads to.
#pragma once

#include <string>
#include <string_view>

namespace pellix::platform {

// false with errno set: ELOOP for a link, EINVAL for a folder, a device or
// a FIFO, else the error of the temporary, its write or the rename (the
// old file then stays).
bool derived_write_file(const std::string& target, std::string_view bytes, const std::string& marker);

// The bytes of a regular file opened without following a link; false
// with errno set (ELOOP for a link, EINVAL for what is no regular file).
bool read_regular_file(const std::string& path, std::string* bytes);

}  // namespace pellix::platform
