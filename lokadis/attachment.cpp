#include "lokadis/attachment.h"

#include "lokadis/process_settings.h"
#include "lokadis/store_layout.h"
#include "lokadis/store_size.h"
#include "platform/named_lock.h"
#include "platform/shared_mapping.h"

#include <cstdio>
#include <memory>
#include <string>

namespace lokadis {
namespace {

const char kMutexName[] = "Pellix TeX 9 Cache Mutex";
const char kMemoryName[] = "Pellix TeX 9 Cache Memory";

struct Attachment {
    std::unique_ptr<pellix::platform::NamedLock> lock;
    std::unique_ptr<pellix::platform::SharedMapping> mapping;
    std::unique_ptr<Store> store;
    bool fresh_mapping = false;  // a new mapping holds zeros: setting it up is no repair
};

thread_local int lock_depth = 0;

void report_damage(const char* reason) {
    std::fprintf(stderr, "Lokadis: setting the shared store up again: %s\n", reason);
}

// Maps the store; setting it up is left to the first lock holder, so that
// the set-up can post messages through the usual calls.
Attachment* attach() {
    auto a = std::make_unique<Attachment>();
    a->lock = std::make_unique<pellix::platform::NamedLock>(kMutexName);
    if (!a->lock->valid() || !a->lock->lock()) {
        std::fprintf(stderr, "Lokadis: ERROR [%s] in creating of MUTEX Name=`%s'\n",
                     a->lock->error().c_str(), kMutexName);
        return nullptr;
    }
    std::size_t size = store_size_to_map(kMemoryName);
    std::string error;
    a->mapping = pellix::platform::SharedMapping::open(kMemoryName, size, &error);
    a->lock->unlock();
    if (!a->mapping) {
        std::fprintf(stderr, "Lokadis: ERROR [%s] in creating of Shared Memory Name=`%s', Size=%zu\n",
                     error.c_str(), kMemoryName, size);
        return nullptr;
    }
    a->fresh_mapping = a->mapping->fresh();
    a->store = std::make_unique<Store>(static_cast<unsigned char*>(a->mapping->data()), size);
    return a.release();
}

Attachment* attachment() {
    // Never detached: pointers handed out stay valid for the process's life.
    static Attachment* const attached = attach();
    return attached;
}

// Checks the store under the lock and sets it up when it is not sound.
void make_sound(Attachment& a) {
    const char* problem = layout_problem(*a.store);
    if (problem) {
        if (!a.fresh_mapping)
            report_damage(problem);
        initialise(*a.store);
    }
    a.fresh_mapping = false;
}

// A process takes the shared trace setting once, when it first uses the store.
void take_trace_setting(const Store& store) {
    static bool taken = false;
    if (!taken && store.word(kTraceFlag))
        set_tracing(true);
    taken = true;
}

}  // namespace

LockedStore::LockedStore() {
    Attachment* a = attachment();
    if (!a || !a->lock->lock())
        return;
    store_ = a->store.get();
    if (lock_depth++ == 0) {
        store_->clear_damage();
        make_sound(*a);
        take_trace_setting(*store_);
    }
}

LockedStore::~LockedStore() {
    if (!store_)
        return;
    if (lock_depth == 1 && store_->damaged()) {
        report_damage("a walk through its tables met a bad offset");
        store_->clear_damage();
        initialise(*store_);
    }
    --lock_depth;
    attachment()->lock->unlock();
}

void LockedStore::recreate(const char* what) {
    std::string reason = std::string("a bad offset in its ") + what;
    report_damage(reason.c_str());
    initialise(*store_);
}

Store* unlocked_store() {
    LockedStore store;  // attached and set up
    return store ? &*store : nullptr;
}

}  // namespace lokadis
