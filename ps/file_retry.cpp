/*
 * Deletes and renames files through the gated calls, looping for as long as the call fails and the
 * installed question answers yes. The question is one process-wide pointer. With none installed,
 * the first failure posts the message and gives up.
 */
#include "ps/file_retry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ps/file_gate.h"
#include "ps/message.h"

namespace {

PSRetryQuestion question = nullptr;
constexpr const char* kCaption = "Pellix TeX File Writing Problem";

bool ask(const std::string& message) {
    if (question && question(message.c_str(), kCaption)) return true;
    PS_Message("ERROR: ", message.c_str());
    return false;
}

}  // namespace

PSRetryQuestion PS_SetRetryQuestion(PSRetryQuestion ask_user) {
    PSRetryQuestion previous = question;
    question = ask_user;
    return previous;
}

int DeleteFileRetry(const char* path) {
    // A path refused by the gate also lands in this loop, with EACCES as the reason shown.
    while (PS_GatedRemove(path) != 0) {
        std::string message = std::string("Can't delete file:\n") + path + "\nbecause of " + std::strerror(errno) +
                              "\n\nDo you want retry ?";
        if (!ask(message)) return 0;
    }
    return 1;
}

int RenameFileRetry(const char* from, const char* to) {
    struct stat info;
    // A missing source can't be helped by retrying, so it ends here without a question; only the
    // result of the call matters, not info.
    if (PS_GatedStat(from, &info) != 0) return 0;
    // rename replaces an existing target in one step.
    while (PS_GatedRename(from, to) != 0) {
        std::string message = std::string("Can't rename file:\n") + from + " to " + to + "\nbecause of " +
                              std::strerror(errno) + "\n\nDo you want retry ?";
        if (!ask(message)) return 0;
    }
    return 1;
}
