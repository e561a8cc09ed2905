#include "shell/console/cancel_event.h"

#include "lokadis/lokadis.h"
#include "platform/runtime_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace console {

const char kCancelEventName[] = "Pellix_Cancel_Event";
const char kCancelEnvironment[] = "PELLIXCONSOLECANCEL";

namespace {

// The uid keeps every user's consoles apart; the user's runtime folder,
// home of every other object the programs share, names the signal too, so
// that the consoles of one world (a test's, with a folder of its own) do
// not cancel each other's children.
std::string SemaphoreName() {
    std::string name = "/pellix-" + std::to_string(getuid());
    const std::string folder = pellix::platform::runtime_dir();
    struct stat identity;
    if (!folder.empty() && stat(folder.c_str(), &identity) == 0)
        name += "-" + std::to_string(identity.st_dev) + "-" + std::to_string(identity.st_ino);
    return name + "-" + kCancelEventName;
}

}  // namespace

std::unique_ptr<CancelEvent> CancelEvent::Create() {
    const std::string name = SemaphoreName();
    sem_t* semaphore = sem_open(name.c_str(), O_CREAT, 0600, 0);
    if (semaphore == SEM_FAILED) {
        LKDMessage(nullptr, (std::string("ERROR: Console can't create Cancel Event: ") + kCancelEventName).c_str(),
                   LKD_KIND_ERROR);
        return nullptr;
    }
    return std::unique_ptr<CancelEvent>(new CancelEvent(semaphore, name));
}

CancelEvent::~CancelEvent() { sem_close(semaphore_); }

bool CancelEvent::Pulse() { return sem_post(semaphore_) == 0; }

void CancelEvent::Reset() {
    while (sem_trywait(semaphore_) == 0) {
    }
}

}  // namespace console
