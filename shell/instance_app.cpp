#include "shell/instance_app.h"

#include <chrono>

bool InstanceApp::TakeInstance(const std::string& name) {
    instance_ = std::make_unique<pellix::platform::NamedLock>(name);
    return TakeInstance();
}

// A lock that cannot be had at all (no runtime folder) stops no program.
bool InstanceApp::TakeInstance() {
    return instance_ && (!instance_->valid() || instance_->try_lock_for(std::chrono::milliseconds(0)));
}
