#include "shell/console/cancel_event.h"

#include "lokadis/lokadis.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace console {

const char kCancelEventName[] = "Pellix_Cancel_Event";
const char kCancelEnvironment[] = "PELLIXCONSOLECANCEL";

std::unique_ptr<CancelEvent> CancelEvent::Create() {
    // The uid in the name keeps every user's consoles apart.
    const std::string name = "/pellix-" + std::to_string(getuid()) + "-" + kCancelEventName;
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
