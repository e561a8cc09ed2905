/*
 * Saves by first posting a report and then reading the ring, so the order of the two calls decides
 * that the report is part of the file.
 */
#include "apps/messages/message_log_file.h"

#include <cerrno>

#include "apps/messages/message_text.h"
#include "lokadis/lokadis.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace messages {

bool save_messages(const std::string& path) {
    if (path.empty()) {
        LKDMessage("ERROR: ", "Can't save images into blank file name", LKD_KIND_WARNING);
        return false;
    }
    LKDMessage("INFO: Saving Messages to file: ", path.c_str(), LKD_KIND_RUN);
    if (!pellix::platform::durable_write_file(path, messages_text(read_message_ring(), "\n"),
                                              pellix::platform::target_file_mode(path), ".messages-")) {
        // Built before LKDMessage is called, since that call may itself change errno.
        const std::string why = path + ": " + pellix::platform::failure_cause(errno);
        LKDMessage("ERROR: Can't create the file: ", why.c_str(), LKD_KIND_WARNING);
        return false;
    }
    return true;
}

}  // namespace messages
