// The cancel signal that a console hands to its children: a named
// semaphore of the user's runtime folder (shared by every console of the
// user) whose name the children find in PELLIXCONSOLECANCEL. A
// child that wants to be cancellable opens it by that name and waits on it
// (or polls it).
#pragma once

#include <memory>
#include <semaphore.h>
#include <string>

namespace console {

extern const char kCancelEventName[];   // "Pellix_Cancel_Event"
extern const char kCancelEnvironment[];  // "PELLIXCONSOLECANCEL"

class CancelEvent {
public:
    // Creates or opens the semaphore; nullptr (with the reason posted) when
    // it cannot.
    static std::unique_ptr<CancelEvent> Create();
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    // The semaphore's system name, the value children get.
    const std::string& SystemName() const { return name_; }
    // Wakes a waiting child; a signal nobody took is dropped by Reset.
    bool Pulse();
    // Takes back signals that nobody took, so a cancel meant for one
    // command never reaches the next.
    void Reset();

private:
    CancelEvent(sem_t* semaphore, std::string name) : semaphore_(semaphore), name_(std::move(name)) {}
    sem_t* semaphore_;
    std::string name_;
};

}  // namespace console
