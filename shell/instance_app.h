// What the application object of a program that keeps one instance under
// a name (Sevok, Marlet) holds from its start to its end: its frame, the
// lock that makes it the one instance, and its command server, through
// which a second start hands its command line over.
//
// The lock is a named lock (an flock in the runtime folder), not a file
// that names the holder's process: the system drops it however the holder
// ends, so an instance that was killed leaves nothing that holds up the
// next start, and whether an instance runs is asked again each time.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>

#include "platform/named_lock.h"

class MyFrame;
class MyServer;

class InstanceApp : public wxApp {
protected:
    // The instance lock of `name`, taken when free; false when another
    // process holds it. It stays open either way, for TakeInstance().
    bool TakeInstance(const std::string& name);
    // Takes the lock opened by the call above when its holder has let it
    // go meanwhile.
    bool TakeInstance();

    MyFrame* frame_ = nullptr;
    std::unique_ptr<pellix::platform::NamedLock> instance_;
    MyServer* server_ = nullptr;
};
