// Saving all messages into a log file, as the view's Save As command does.
#pragma once

#include <string>

namespace messages {

// Reports the save through the ring, then writes every stored message,
// oldest first, one per line (the report itself is the last line). A blank
// path or a file that cannot be created is reported as an error and
// writes nothing. Returns true when the file was written.
bool save_messages(const std::string& path);

}  // namespace messages
