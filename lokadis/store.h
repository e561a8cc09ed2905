// The shared store's bytes as this process sees them: the 128-byte header
// of 32 words and the arena behind it, addressed by 32-bit offsets counted
// from the first byte after the header. Every offset taken from the store
// comes from another process and is checked here before it is followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lokadis {

using LKDOffset = uint32_t;

enum HeaderWord : int {
    kVersion = 0,
    kArenaTop = 1,
    kArenaMark = 2,       // the top after the first set-up; restarts go back to it
    kArenaEnd = 3,        // mapping size - 129
    kTraceFlag = 4,
    kCommonIni = 5,
    kCommonHash = 6,
    kSectionHash = 7,
    kProgramList = 8,
    kFileNameHash = 9,
    kAliasHash = 10,
    kDatabaseRoots = 11,
    kMirrors = 12,
    kImportModeration = 13,
    kMessageCapacity = 14,
    kMessagesStored = 15,
    kMessageIndex = 16,
    kMessageTextLimit = 17,
    kMessageCounters = 18,  // four words: stored, posted, warnings, errors
    kUserIni = 22,
    kReadyMark = 23,        // written last by the set-up
    kFrameTableSize = 24,
    kFrameTable = 25,
    kPoolBottom = 26,
    kConsoleTracking = 27,
    kImageCacheSize = 28,
    kImageCache = 29,
    kAppData = 30,
    kNetworkIndex = 31,
};

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kHeaderWords = 32;

class Store {
public:
    Store(unsigned char* base, std::size_t size) : base_(base), size_(size) {}

    std::size_t size() const { return size_; }
    unsigned char* base() const { return base_; }

    uint32_t word(HeaderWord w) const { return header()[w]; }
    void set_word(HeaderWord w, uint32_t value) { header()[w] = value; }
    uint32_t* header() const { return reinterpret_cast<uint32_t*>(base_); }

    // The offset of the last arena byte.
    LKDOffset arena_end() const { return static_cast<LKDOffset>(size_ - kHeaderSize - 1); }

    // True when [offset, offset + length) is a non-null range of the arena.
    bool fits(LKDOffset offset, std::size_t length) const {
        return offset != 0 && offset <= arena_end() && length <= std::size_t(arena_end()) + 1 - offset;
    }

    // The address of a checked range, or nullptr.
    unsigned char* bytes(LKDOffset offset, std::size_t length) const {
        return fits(offset, length) ? base_ + kHeaderSize + offset : nullptr;
    }

    // `count` objects of type T at offset, or nullptr when they do not fit or
    // the offset is not aligned for T.
    template <class T>
    T* objects(LKDOffset offset, std::size_t count = 1) const {
        if (offset % alignof(T) != 0 || count > size_ / sizeof(T))
            return nullptr;
        return reinterpret_cast<T*>(bytes(offset, count * sizeof(T)));
    }

    // A NUL-terminated string that lies wholly inside the arena, or nullptr.
    const char* string(LKDOffset offset) const;

    // The offset of an address inside the arena (the caller knows it is).
    LKDOffset offset_of(const void* address) const {
        return static_cast<LKDOffset>(static_cast<const unsigned char*>(address) - base_ - kHeaderSize);
    }

    // Takes n bytes from the arena top (rounded up to 8, so every object is
    // aligned). Returns 0 and posts the shortage when the pool is reached.
    LKDOffset alloc(std::size_t n);
    // A copy of s with its NUL; 0 when the arena is full.
    LKDOffset strdup(const char* s);

    // Set when a walk met an offset that leads nowhere; the holder of the
    // lock sets the store up again before releasing it.
    void mark_damaged() { damaged_ = true; }
    bool damaged() const { return damaged_; }
    void clear_damage() { damaged_ = false; }

private:
    unsigned char* base_;
    std::size_t size_;
    bool damaged_ = false;
};

}  // namespace lokadis
