// Attaching this process to the shared store (on the first call that needs
// it), holding the store's lock around every use, and detaching.
#pragma once

#include "lokadis/store.h"

namespace lokadis {

// The store's lock for a scope. On the outermost level it checks the store
// and sets it up again when it is new, half-built or damaged; a nested level
// in the same thread trusts the outer one. Converts to false when this
// process has no store (the reason went to standard error at attach).
class LockedStore {
public:
    LockedStore();
    ~LockedStore();
    LockedStore(const LockedStore&) = delete;
    LockedStore& operator=(const LockedStore&) = delete;

    explicit operator bool() const { return store_ != nullptr; }
    Store& operator*() const { return *store_; }
    Store* operator->() const { return store_; }

    // Sets the store up again after an operation found a bad offset in it.
    void recreate(const char* what);

private:
    Store* store_ = nullptr;
};

// The attached store for the calls that only hand out fixed addresses and
// take no lock; nullptr when this process has no store.
Store* unlocked_store();

// Ends this process's attachment as the end of the process would: this
// process's registered windows lose their handles and the store is
// unmapped. The next call that needs the store attaches again, from the
// environment as it is then. No other thread may use the store meanwhile,
// and no address handed out from it stays valid.
void detach_store();

}  // namespace lokadis
