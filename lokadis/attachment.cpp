#include "lokadis/attachment.h"

#include "lokadis/config_files.h"
#include "lokadis/frame_table.h"
#include "lokadis/process_settings.h"
#include "lokadis/set_up_inputs.h"
#include "lokadis/store_layout.h"
#include "lokadis/store_size.h"
#include "lokadis/store_snapshot.h"
#include "lokadis/store_users.h"
#include "platform/large_buffer.h"
#include "platform/named_lock.h"
#include "platform/runtime_dir.h"
#include "platform/shared_mapping.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lokadis {
namespace {

const char kMutexName[] = "Pellix TeX 9 Cache Mutex";
const char kMemoryName[] = "Pellix TeX 9 Cache Memory";

struct Attachment {
    std::size_t size = 0;
    // Set when the store's lock could not be had at attach, its holder
    // stopped: this process then uses its own store throughout.
    bool private_only = false;
    std::unique_ptr<pellix::platform::NamedLock> lock;
    std::unique_ptr<StoreUsers> users;
    std::unique_ptr<pellix::platform::SharedMapping> mapping;
    std::unique_ptr<Store> store;
    bool fresh_mapping = false;  // a new mapping holds zeros: setting it up is no repair
    bool installation_checked = false;
    bool trace_setting_taken = false;
};

thread_local int lock_depth = 0;
// Set while this thread's outermost LockedStore uses the process's own
// store: the nested levels use it too.
thread_local bool private_held = false;

// A process holding the store's lock that is stopped (Ctrl+Z, SIGSTOP, a
// debugger) lets it go only when continued, perhaps never; after this long
// a lookup is answered from the files instead.
constexpr std::chrono::milliseconds kStoppedHolderPatience{2000};

// The store of this process alone, set up from the files (the INI files,
// the databases, the disk) as the shared one is, for the calls made while
// a stopped process holds the shared store's lock.
struct PrivateStore {
    std::recursive_mutex mutex;
    std::unique_ptr<pellix::platform::LargeBuffer> memory;
    std::unique_ptr<Store> store;
};

PrivateStore& private_store() {
    static PrivateStore* const the_store = new PrivateStore;  // never destroyed, as the slot below
    return *the_store;
}

// Takes the private store's mutex for this thread's outermost level, or
// its nested ones, and sets the store up when it is not sound (the set-up
// posts through nested levels); nullptr when no memory could be had.
Store* enter_private_store(std::size_t size) {
    PrivateStore& p = private_store();
    p.mutex.lock();
    if (!p.store) {
        p.memory = pellix::platform::LargeBuffer::make(size);
        if (!p.memory) {
            p.mutex.unlock();
            return nullptr;
        }
        p.store = std::make_unique<Store>(p.memory->data(), size);
    }
    private_held = true;
    if (lock_depth++ == 0 && layout_problem(*p.store))
        initialise(*p.store);
    return p.store.get();
}

void report_stopped_holder() {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "Lokadis: a stopped process holds the shared store's lock; this process answers "
                             "from the files until it lets go\n");
}

void report_damage(const char* reason) {
    std::fprintf(stderr, "Lokadis: setting the shared store up again: %s\n", reason);
}

// The start fails with the box the programs show; the box's caption
// leads the line.
void report_failed_start(const char* caption, const char* text) {
    std::fprintf(stderr, "Lokadis: %s: %s\n", caption, text);
}

// A store that no running process uses is left over from programs that
// have all ended: the next start builds it afresh. Only a store file of
// this user's own is dropped; anything else put there is left for the
// mapping to refuse.
void drop_store_file(const std::string& path) {
    struct stat st;
    if (!path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
        !(st.st_mode & (S_IRWXG | S_IRWXO)))
        unlink(path.c_str());
}

// Maps the store under the named lock and claims it as one of its users.
// Setting it up is left to the first lock holder, so that the set-up can
// post messages through the usual calls; whether it can be set up (its
// TEXMF.INI) and whether it is ours (its version) is settled here.
Attachment* attach_locked(Attachment& a) {
    if (a.users->alone())
        drop_store_file(pellix::platform::runtime_path(kMemoryName, ".map"));
    std::size_t size = store_size_to_map(kMemoryName);
    std::string error;
    a.mapping = pellix::platform::SharedMapping::open(kMemoryName, size, &error);
    if (!a.mapping) {
        std::fprintf(stderr, "Lokadis: ERROR [%s] in creating of Shared Memory Name=`%s', Size=%zu\n",
                     error.c_str(), kMemoryName, size);
        return nullptr;
    }
    if (!a.mapping->notice().empty())
        std::fprintf(stderr, "Lokadis: %s\n", a.mapping->notice().c_str());
    a.size = size;
    // A lookup reads a few hash chains of a store of megabytes.
    a.mapping->read_page_by_page();
    a.fresh_mapping = a.mapping->fresh();
    a.store = std::make_unique<Store>(static_cast<unsigned char*>(a.mapping->data()), size);
    uint32_t version = a.store->word(kVersion);
    bool to_set_up = a.fresh_mapping || version == 0;
    if (!to_set_up && version != kStoreVersion) {
        report_failed_start("Pellix Lokadis Error", "There is already running incompatible version of LKD");
        return nullptr;
    }
    if (to_set_up && locate_common_ini().empty()) {
        report_failed_start("Pellix Lokadis Initialization Error", "Can't locate TEXMF.INI file.");
        return nullptr;
    }
    a.users->join();
    return &a;
}

Attachment* attach() {
    auto a = std::make_unique<Attachment>();
    a->lock = std::make_unique<pellix::platform::NamedLock>(kMutexName);
    using Taken = pellix::platform::NamedLock::Taken;
    const Taken taken = a->lock->valid() ? a->lock->lock_unless_holder_stopped(kStoppedHolderPatience) : Taken::kFailed;
    if (taken == Taken::kHolderStopped) {
        // Mapping the file takes the lock (a resize is not atomic): the
        // process keeps to its own store.
        report_stopped_holder();
        a->private_only = true;
        a->size = store_size_to_map(kMemoryName);
        return a.release();
    }
    if (taken != Taken::kTaken) {
        std::fprintf(stderr, "Lokadis: ERROR [%s] in creating of MUTEX Name=`%s'\n",
                     a->lock->error().c_str(), kMutexName);
        return nullptr;
    }
    a->users = std::make_unique<StoreUsers>(kMemoryName);
    bool attached = attach_locked(*a) != nullptr;
    if (!attached)
        a->users.reset();  // gives up any claim
    a->lock->unlock();
    return attached ? a.release() : nullptr;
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

// The store keeps the TEXMF.INI of the process that set it up. When that
// file is gone while programs still run, as after an installation was
// removed or moved, every search would answer from a tree that no longer
// exists; so the first lock of each process checks it once.
const char* installation_problem(const Store& store) {
    LKDOffset path = store.word(kCommonIni);
    const char* common = path ? store.string(path) : nullptr;
    struct stat st;
    if (common && *common && stat(common, &st) != 0)
        return "the TEXMF.INI it was set up from is gone";
    return nullptr;
}

// Sets the shared store up: from the snapshot of the last set-up when it
// still tells what the files would, otherwise from the files, keeping the
// result as the next start's snapshot.
void set_up_shared(Attachment& a) {
    const std::string snapshot = pellix::platform::runtime_path(kMemoryName, ".snapshot");
    if (restore_snapshot(*a.store, a.mapping.get(), snapshot))
        return;
    SetUpInputs inputs;
    initialise(*a.store);
    save_snapshot(*a.store, inputs.text(), snapshot);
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
        set_up_shared(a);
    }
    a.fresh_mapping = false;
}

// Another program may cut the store's file short or remove it while this
// process uses it; the view then holds zeros (the guard of the mapping
// keeps it from faulting) or a file nobody else will find. Either way the
// process maps the file at the store's name again, where every program
// meets, and the set-up that follows builds it when it holds nothing.
void keep_mapping_attached(Attachment& a) {
    if (a.mapping->intact())
        return;
    report_damage("its file was cut short, removed or replaced");
    std::string error;
    if (!a.mapping->reattach(&error))
        std::fprintf(stderr, "Lokadis: the store is this process's own until its file can be had: %s\n",
                     error.c_str());
    else if (!a.mapping->notice().empty())
        std::fprintf(stderr, "Lokadis: %s\n", a.mapping->notice().c_str());
    a.fresh_mapping = a.mapping->fresh();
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
    if (!a)
        return;
    if (lock_depth > 0 ? private_held : a->private_only) {
        store_ = enter_private_store(a->size);
        return;
    }
    if (lock_depth == 0) {
        using Taken = pellix::platform::NamedLock::Taken;
        const Taken taken = a->lock->lock_unless_holder_stopped(kStoppedHolderPatience);
        if (taken == Taken::kHolderStopped) {
            report_stopped_holder();
            store_ = enter_private_store(a->size);
            return;
        }
        if (taken != Taken::kTaken)
            return;
    } else if (!a->lock->lock()) {
        return;
    }
    store_ = a->store.get();
    if (lock_depth++ == 0) {
        keep_mapping_attached(*a);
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
    if (private_held) {
        private_held = lock_depth > 0;
        private_store().mutex.unlock();
        return;
    }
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
    // A stopped holder of the lock would hold up the process's end: it
    // then leaves without its part of the clean-up (its claim on the store
    // goes with the attachment all the same).
    using Taken = pellix::platform::NamedLock::Taken;
    if (Attachment* a = s.attachment.get();
        a && !a->private_only && a->lock->lock_unless_holder_stopped(kStoppedHolderPatience) == Taken::kTaken) {
        if (!layout_problem(*a->store))
            clear_window_handles_of_this_process(*a->store);
        // The last user's leaving drops the store; this process's view of
        // it stays valid until the attachment goes below.
        if (a->users->leave())
            drop_store_file(a->mapping->path());
        a->lock->unlock();
    }
    s.attachment.reset();
    s.tried = false;
}

}  // namespace lokadis
