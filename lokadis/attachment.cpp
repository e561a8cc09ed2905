#include "lokadis/attachment.h"

#include "lokadis/config_files.h"
#include "lokadis/frame_table.h"
#include "lokadis/process_settings.h"
#include "lokadis/store_layout.h"
#include "lokadis/store_size.h"
#include "platform/named_lock.h"
#include "platform/shared_mapping.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace lokadis {
namespace {

const char kMutexName[] = "Pellix TeX 9 Cache Mutex";
const char kMemoryName[] = "Pellix TeX 9 Cache Memory";

struct Attachment {
    std::unique_ptr<pellix::platform::NamedLock> lock;
    std::unique_ptr<pellix::platform::SharedMapping> mapping;
    std::unique_ptr<Store> store;
    bool fresh_mapping = false;  // a new mapping holds zeros: setting it up is no repair
    bool installation_checked = false;
    bool trace_setting_taken = false;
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

// The process's attachment. It is made by the first call that needs the
// store and lives until the process detaches (LKDDetach); an attach that
// failed is not tried again before that, so its reason is reported once.
struct AttachmentSlot {
    std::mutex mutex;
    bool tried = false;
    std::unique_ptr<Attachment> attachment;
};

AttachmentSlot& slot() {
    // Never destroyed: threads and destructors that post at the process's
    // end still find the store, and the pointers handed out stay valid.
    static AttachmentSlot* const the_slot = new AttachmentSlot;
    return *the_slot;
}

Attachment* attachment() {
    AttachmentSlot& s = slot();
    std::lock_guard guard(s.mutex);
    if (!s.tried) {
        s.attachment.reset(attach());
        s.tried = true;
    }
    return s.attachment.get();
}

// The store outlives the programs that made it (it is a file, not memory
// that goes with the last process), and it keeps the TEXMF.INI of the
// process that set it up. When that file is gone, as after an installation
// was removed or moved, every search would answer from a tree that no longer
// exists; so the first lock of each process checks it once.
const char* installation_problem(const Store& store) {
    LKDOffset path = store.word(kCommonIni);
    const char* common = path ? store.string(path) : nullptr;
    struct stat st;
    if (common && *common && stat(common, &st) != 0)
        return "the TEXMF.INI it was set up from is gone";
    if ((!common || !*common) && !locate_common_ini().empty())
        return "it was set up without a TEXMF.INI, and there is one now";
    return nullptr;
}

// Checks the store under the lock and sets it up when it is not sound.
void make_sound(Attachment& a) {
    const char* problem = layout_problem(*a.store);
    if (!problem && !a.installation_checked)
        problem = installation_problem(*a.store);
    a.installation_checked = true;
    if (problem) {
        if (!a.fresh_mapping)
            report_damage(problem);
        initialise(*a.store);
    }
    a.fresh_mapping = false;
}

// A process takes the shared trace setting once, when it first uses the store.
void take_trace_setting(Attachment& a) {
    if (!a.trace_setting_taken && a.store->word(kTraceFlag))
        set_tracing(true);
    a.trace_setting_taken = true;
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
        take_trace_setting(*a);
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

void detach_store() {
    AttachmentSlot& s = slot();
    std::lock_guard guard(s.mutex);
    if (Attachment* a = s.attachment.get(); a && a->lock->lock()) {
        if (!layout_problem(*a->store))
            clear_window_handles_of_this_process(*a->store);
        a->lock->unlock();
    }
    s.attachment.reset();
    s.tried = false;
}

}  // namespace lokadis
