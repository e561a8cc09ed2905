#include "apps/messages/message_log_file.h"

#include "apps/messages/message_text.h"
#include "lokadis/lokadis.h"

#include <cstdio>

namespace messages {

bool save_messages(const std::string& path) {
    if (path.empty()) {
        LKDMessage("ERROR: ", "Can't save images into blank file name", LKD_KIND_WARNING);
        return false;
    }
    LKDMessage("INFO: Saving Messages to file: ", path.c_str(), LKD_KIND_RUN);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        LKDMessage("ERROR: Can't create the file: ", path.c_str(), LKD_KIND_WARNING);
        return false;
    }
    std::string text = messages_text(read_message_ring(), "\n");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return true;
}

}  // namespace messages
