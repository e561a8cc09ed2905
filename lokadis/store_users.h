// Who uses the shared store. The store lives while at least one process
// has it attached: each attached process holds a shared claim (an flock)
// on "<runtime folder>/<store name>.users", which the kernel drops when the
// process ends however it ends. A process that can take the claim alone
// knows that nobody else uses the store, so the store it finds is left
// over and may be dropped.
#pragma once

#include <string>

namespace lokadis {

class StoreUsers {
public:
    explicit StoreUsers(const std::string& store_name);
    ~StoreUsers();
    StoreUsers(const StoreUsers&) = delete;
    StoreUsers& operator=(const StoreUsers&) = delete;

    // False when the claim file cannot be had; the store then simply
    // stays, as if somebody else always used it.
    bool valid() const { return fd_ >= 0; }

    // The calls below run under the store's named lock, so that no other
    // process attaches or detaches meanwhile.

    // True when no other process holds a claim.
    bool alone();
    // Holds this process's claim from now on.
    bool join();
    // Gives this process's claim up; true when no other process holds one.
    bool leave();

private:
    int fd_ = -1;
};

}  // namespace lokadis
