#include "lokadis/attachment.h"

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
};

thread_local int lock_depth = 0;

void report_damage(const char* reason) {
    std::fprintf(stderr, "Lokadis: setting the shared store up again: %s\n", reason);
}

// Checks the store under the lock and sets it up when it is not sound.
void make_sound(Store& store, bool fresh) {
    const char* problem = layout_problem(store);
    if (!problem)
        return;
    if (!fresh)
        report_damage(problem);
    initialise(store);
}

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
    if (!a->mapping) {
        a->lock->unlock();
        std::fprintf(stderr, "Lokadis: ERROR [%s] in creating of Shared Memory Name=`%s', Size=%zu\n",
                     error.c_str(), kMemoryName, size);
        return nullptr;
    }
    a->store = std::make_unique<Store>(static_cast<unsigned char*>(a->mapping->data()), size);
    make_sound(*a->store, a->mapping->fresh());
    a->lock->unlock();
    return a.release();
}

Attachment* attachment() {
    // Never detached: pointers handed out stay valid for the process's life.
    static Attachment* const attached = attach();
    return attached;
}

}  // namespace

LockedStore::LockedStore() {
    Attachment* a = attachment();
    if (!a || !a->lock->lock())
        return;
    store_ = a->store.get();
    if (lock_depth++ == 0)
        make_sound(*store_, false);
}

LockedStore::~LockedStore() {
    if (!store_)
        return;
    --lock_depth;
    attachment()->lock->unlock();
}

void LockedStore::recreate(const char* what) {
    std::string reason = std::string("a bad offset in its ") + what;
    report_damage(reason.c_str());
    initialise(*store_);
}

Store* unlocked_store() {
    Attachment* a = attachment();
    return a ? a->store.get() : nullptr;
}

}  // namespace lokadis
