#include "lokadis/store_snapshot.h"

#include "lokadis/database_stamps.h"
#include "lokadis/set_up_inputs.h"
#include "lokadis/store_layout.h"
#include "platform/durable_write.h"
#include "platform/shared_mapping.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokadis {
namespace {

// The file: this head, the inputs' text, then the store's header, its
// arena up to the top and its string pool from the bottom to the end. The
// space between top and bottom holds nothing yet and is not kept.
struct SnapshotHead {
    char magic[8];
    uint32_t store_version;
    uint32_t inputs_length;
    uint64_t store_size;
};

constexpr char kMagic[8] = {'L', 'K', 'D', 'S', 'N', 'A', 'P', '2'};
constexpr std::size_t kInputsLimit = 1 << 20;

// The kept parts of a store besides its header.
struct Parts {
    std::size_t arena_length = 0;
    std::size_t pool_start = 0;  // an arena offset
    std::size_t pool_length = 0;
};

// False when the header's bounds do not describe a store of size.
bool parts_of(const uint32_t* header, std::size_t size, Parts& parts) {
    if (size <= kHeaderSize + 1)
        return false;
    const std::size_t arena_end = size - kHeaderSize - 1;
    const std::size_t top = header[kArenaTop], bottom = header[kPoolBottom];
    if (top > bottom || bottom > arena_end)
        return false;
    parts = {top, bottom, arena_end + 1 - bottom};
    return true;
}

bool read_exactly(int fd, void* into, std::size_t length, off_t at) {
    unsigned char* p = static_cast<unsigned char*>(into);
    while (length > 0) {
        const ssize_t got = pread(fd, p, length, at);
        if (got <= 0)
            return false;
        p += got;
        at += got;
        length -= std::size_t(got);
    }
    return true;
}

// The snapshot's file, opened when it is a regular file of this user's
// that nobody else may read or write; -1 otherwise.
int open_private(const std::string& path, off_t& length) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
        !(st.st_mode & (S_IRWXG | S_IRWXO))) {
        length = st.st_size;
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

// Copies length bytes of the file at `at` to the store's arena offset:
// through the kernel into the mapped file when it can, which leaves the
// pages out of this process until a lookup reads them, else through the
// view.
bool copy_to_arena(int fd, off_t at, std::size_t length, Store& store, std::size_t offset,
                   pellix::platform::SharedMapping* mapping) {
    return (mapping && mapping->copy_in(fd, at, length, kHeaderSize + offset)) ||
           read_exactly(fd, store.base() + kHeaderSize + offset, length, at);
}

bool restore_from(int fd, off_t file_length, Store& store, pellix::platform::SharedMapping* mapping) {
    SnapshotHead head;
    if (!read_exactly(fd, &head, sizeof head, 0) || std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 ||
        head.store_version != kStoreVersion || head.store_size != store.size() || head.inputs_length > kInputsLimit)
        return false;
    std::string inputs(head.inputs_length, '\0');
    if (!read_exactly(fd, inputs.data(), inputs.size(), sizeof head) || !inputs_unchanged(inputs))
        return false;
    off_t at = off_t(sizeof head + inputs.size());
    uint32_t header[kHeaderWords];
    Parts parts;
    if (!read_exactly(fd, header, kHeaderSize, at) || !parts_of(header, store.size(), parts) ||
        file_length != at + off_t(kHeaderSize + parts.arena_length + parts.pool_length))
        return false;
    at += kHeaderSize;
    // The header goes last, so the store counts as set up only once whole.
    store.header()[kReadyMark] = 0;
    if (!copy_to_arena(fd, at, parts.arena_length, store, 0, mapping) ||
        !copy_to_arena(fd, at + off_t(parts.arena_length), parts.pool_length, store, parts.pool_start, mapping))
        return false;
    std::memcpy(store.base(), header, kHeaderSize);
    if (layout_problem(store) || !changed_database(store).empty()) {
        store.header()[kReadyMark] = 0;
        return false;
    }
    return true;
}

}  // namespace

void save_snapshot(const Store& store, const std::string& inputs, const std::string& path) {
    Parts parts;
    if (path.empty() || inputs.size() > kInputsLimit || layout_problem(store) ||
        !parts_of(store.header(), store.size(), parts))
        return;
    SnapshotHead head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.store_version = kStoreVersion;
    head.inputs_length = static_cast<uint32_t>(inputs.size());
    head.store_size = store.size();
    // Written whole and synced before it takes the name, as the files a
    // person keeps are; its length is checked all the same.
    pellix::platform::durable_write_pieces(path, 0600, ".snapshot-", [&](pellix::platform::DurableFile& file) {
        return file.Write(&head, sizeof head) && file.Write(inputs.data(), inputs.size()) &&
               file.Write(store.base(), kHeaderSize + parts.arena_length) &&
               file.Write(store.base() + kHeaderSize + parts.pool_start, parts.pool_length);
    });
}

bool restore_snapshot(Store& store, pellix::platform::SharedMapping* mapping, const std::string& path) {
    off_t length = 0;
    const int fd = path.empty() ? -1 : open_private(path, length);
    if (fd < 0)
        return false;
    const bool restored = restore_from(fd, length, store, mapping);
    close(fd);
    return restored;
}

}  // namespace lokadis
