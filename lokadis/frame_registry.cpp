// The registry through which programs find each other's main windows by
// name. An entry remembers the registering process by id and start time:
// once that process has ended (or its id belongs to a newer process) the
// entry is dropped, so it is neither found nor listed, and its place can be
// taken by a new name.
#include "lokadis/attachment.h"
#include "lokadis/frame_table.h"
#include "lokadis/lokadis.h"
#include "lokadis/process_identity.h"

#include <cstring>
#include <span>
#include <strings.h>
#include <unistd.h>

namespace lokadis {
namespace {

// The table, or an empty span after setting up a store whose table holds a
// name without its NUL.
std::span<FrameEntry> frame_table(LockedStore& store) {
    auto* entries = store->objects<FrameEntry>(store->word(kFrameTable), kFrameEntries);
    for (uint32_t i = 0; entries && i < kFrameEntries; ++i) {
        if (!std::memchr(entries[i].name, 0, kFrameNameSize)) {
            store.recreate("frame table");
            return {};
        }
    }
    return entries ? std::span<FrameEntry>(entries, kFrameEntries) : std::span<FrameEntry>();
}

bool in_use(const FrameEntry& entry) { return entry.name[0] != '\0'; }

// Drops an entry whose process has ended; true when it still stands.
bool still_live(FrameEntry& entry) {
    if (!in_use(entry))
        return false;
    std::optional<uint64_t> started = process_start_time(static_cast<pid_t>(entry.pid));
    if (started && *started == entry.start_time)
        return true;
    std::memset(&entry, 0, sizeof entry);
    return false;
}

bool name_ok(const char* name) {
    return name && name[0] != '\0' && std::strlen(name) < std::size_t(kFrameNameSize);
}

}  // namespace

void clear_window_handles_of_this_process(Store& store) {
    auto* entries = store.objects<FrameEntry>(store.word(kFrameTable), kFrameEntries);
    for (uint32_t i = 0; entries && i < kFrameEntries; ++i)
        if (in_use(entries[i]) && entries[i].pid == static_cast<uint32_t>(getpid()))
            entries[i].window = 0;
}

}  // namespace lokadis

using namespace lokadis;

extern "C" LKD_API LKDWindow LKDWindowHandle(int window_number) {
    if (window_number < 0 || window_number >= (1 << kWindowNumberBits))
        return 0;
    return (static_cast<uint32_t>(getpid()) << kWindowNumberBits) | static_cast<uint32_t>(window_number);
}

extern "C" LKD_API int RegisterFrame(const char* name, LKDWindow window) {
    if (!name_ok(name))
        return 0;
    std::optional<uint64_t> started = process_start_time(getpid());
    LockedStore store;
    if (!store || !started)
        return 0;
    std::span<FrameEntry> table = frame_table(store);
    FrameEntry* chosen = nullptr;
    for (FrameEntry& entry : table) {
        if (in_use(entry) && strcasecmp(entry.name, name) == 0) {
            chosen = &entry;
            break;
        }
        if (!chosen && !still_live(entry))
            chosen = &entry;
    }
    if (!chosen)
        return 0;
    std::memset(chosen, 0, sizeof *chosen);
    std::strcpy(chosen->name, name);
    chosen->window = window;
    chosen->pid = static_cast<uint32_t>(getpid());
    chosen->start_time = *started;
    return 1;
}

extern "C" LKD_API LKDWindow FindFrame(const char* name) {
    if (!name_ok(name))
        return 0;
    LockedStore store;
    if (!store)
        return 0;
    for (FrameEntry& entry : frame_table(store)) {
        if (in_use(entry) && strcasecmp(entry.name, name) == 0)
            return still_live(entry) ? entry.window : 0;
    }
    return 0;
}

extern "C" LKD_API int FrameList(char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    LockedStore store;
    int used = 0;
    if (store) {
        for (FrameEntry& entry : frame_table(store)) {
            if (!still_live(entry) || entry.window == 0)
                continue;
            int length = static_cast<int>(std::strlen(entry.name)) + 1;
            if (length + 1 > size - used)
                break;
            std::memcpy(buf + used, entry.name, static_cast<std::size_t>(length));
            used += length;
        }
    }
    buf[used] = '\0';
    return used;
}
