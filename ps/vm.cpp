/*
 * Hands out memory from pools of chunks and takes it back only by returning a pool to a save
 * level. VM_Alloc fills chunks and raises their used counts; VM_Save copies those counts into the
 * pool itself, and VM_Restore puts them back and frees the chunks added since. Above the pools,
 * PS_alloc picks the destination from the allocation mode, the dynamic context and the content
 * switch, and PS_stamp and PS_newarray mark objects with the same mode. PS_InitVM has to run
 * before the interpreter's pools are used.
 */
#include "ps/vm.h"

#include <cstdio>
#include <cstring>

#include "ps/content_limits.h"
#include "ps/dict.h"
#include "ps/stream.h"
#include "ps/message.h"
#include "ps/xalloc.h"

using pellix::xfree;
using pellix::xmalloc;

VMTYPE PS_LocalVM;
VMTYPE PS_GlobalVM;
VMTYPE PS_ContentGlobalVM;
bool PS_GlobalToContent = false;
int PS_AllocMode = 0;
PSDict* PS_DynaContext = nullptr;

namespace {

// Objects hold pointers, so every block starts on an 8-byte boundary.
constexpr uint32_t VM_ALIGN = 8;

uint32_t align_up(uint32_t n) { return (n + VM_ALIGN - 1) & ~(VM_ALIGN - 1); }

// An empty array points here, so that it costs no allocation.
PSObject empty_array_area[1];

}  // namespace

VMTYPE* VM_Init(VMTYPE* pool) {
    if (!pool) {
        pool = static_cast<VMTYPE*>(xmalloc(sizeof(VMTYPE), "VMTYPE"));
        if (!pool) {
            PS_Message("PS ERROR: VM initialization failed", nullptr);
            return nullptr;
        }
        std::memset(pool, 0, sizeof *pool);
    }
    auto* index = static_cast<VMCHUNKINDEX*>(xmalloc(sizeof(VMCHUNKINDEX) * VM_MAX_CHUNKS, "VMCHUNKINDEX"));
    if (!index) {
        PS_Message("PS ERROR: VM initialization failed", nullptr);
        return nullptr;
    }
    std::memset(index, 0, sizeof(VMCHUNKINDEX) * VM_MAX_CHUNKS);
    pool->chunk_count = 0;
    pool->save_count = 0;
    pool->chunks = index;
    pool->levels[0].undo = nullptr;
    return pool;
}

void* VM_Alloc(VMTYPE* pool, uint32_t a, uint32_t b) {
    uint64_t product = static_cast<uint64_t>(a) * b;
    if (product <= VM_CHUNK_SIZE) {
        // Below a whole chunk every block takes one byte more than asked.
        uint32_t n = static_cast<uint32_t>(product);
        // A request for 16 bytes takes align_up(17) = 24, and one for 0 bytes takes 8, so two
        // blocks never share an address. Exactly 262144 bytes is taken as it is, since rounding
        // 262145 up would exceed a chunk.
        uint32_t take = n < VM_CHUNK_SIZE ? align_up(n + 1) : n;
        // The newest chunk is tried first, but older ones with room are still filled. New blocks
        // can therefore land in any chunk, which is why a save has to record the used count of
        // each one.
        for (int i = static_cast<int>(pool->chunk_count) - 1; i >= 0; --i) {
            VMCHUNKINDEX& c = pool->chunks[i];
            if (VM_CHUNK_SIZE - c.used >= take) {
                void* block = c.chunk + c.used;
                c.used += take;
                return block;
            }
        }
        if (pool->chunk_count >= VM_MAX_CHUNKS) {
            PS_Message("PS ERROR: VM Memory allocation out VM chunk limit", nullptr);
            return nullptr;
        }
        char* chunk = static_cast<char*>(xmalloc(VM_CHUNK_SIZE, "VMCHUNK"));
        if (!chunk) {
            PS_Message("PS ERROR: VM Allocation failed: ", "Memory low.");
            return nullptr;
        }
        pool->chunks[pool->chunk_count++] = {chunk, take, VM_CHUNK_SIZE};
        return chunk;
    }
    char* big = nullptr;
    // The product is tested in 64 bits before it is narrowed, so 65536 x 65536 is refused instead
    // of wrapping to 0. A full chunk index ends in the same message.
    if (product <= UINT32_MAX && pool->chunk_count < VM_MAX_CHUNKS)
        big = static_cast<char*>(xmalloc(static_cast<size_t>(product), "VMBIGCHUNK"));
    if (!big) {
        char detail[80];
        std::snprintf(detail, sizeof detail, "%u x %u = %llu", a, b, static_cast<unsigned long long>(product));
        PS_Message("PS-VM ERROR: Range check in allocation ", detail);
        return nullptr;
    }
    // Marking it used up to VM_CHUNK_SIZE leaves no room in the search above, so no small block is
    // placed in a big chunk.
    pool->chunks[pool->chunk_count++] = {big, VM_CHUNK_SIZE, static_cast<uint32_t>(product)};
    return big;
}

int VM_Save(VMTYPE* pool) {
    if (pool->save_count >= VM_MAX_SAVES) {
        PS_Message("Too many saves", nullptr);
        return -1;
    }
    uint32_t k = pool->save_count;
    uint32_t n = pool->chunk_count;
    // Counts are taken before their own array is allocated, so a restore
    // gives that array's space back too.
    uint32_t counts[VM_MAX_CHUNKS];
    for (uint32_t i = 0; i < n; ++i) counts[i] = pool->chunks[i].used;
    auto* kept = static_cast<uint32_t*>(VM_Alloc(pool, n ? n : 1, sizeof(uint32_t)));
    if (!kept) return -1;
    std::memcpy(kept, counts, n * sizeof(uint32_t));
    pool->levels[k].chunk_count = n;
    pool->levels[k].used_at_save = kept;
    pool->save_count = k + 1;
    return static_cast<int>(k);
}

// Goes back to the state at the save and drops that level with all later ones: with three saves,
// restoring level 1 leaves a save count of 1. Only the pool's space is rolled back here; the undo
// list of the level is not touched.
int VM_Restore(VMTYPE* pool, int level) {
    if (level < 0 || static_cast<uint32_t>(level) >= pool->save_count) {
        PS_Message("Invalid restore: out of order...", nullptr);
        return -1;
    }
    const VMSaveLevel& saved = pool->levels[level];
    pool->save_count = static_cast<uint32_t>(level);
    // The counts must be read before the next loop: their array may itself lie in a chunk made for
    // it after the save, which that loop frees.
    for (uint32_t i = 0; i < saved.chunk_count; ++i) pool->chunks[i].used = saved.used_at_save[i];
    for (uint32_t i = pool->chunk_count; i-- > saved.chunk_count;) {
        xfree(pool->chunks[i].chunk, "PSKERNEL");
        pool->chunks[i] = {nullptr, 0, 0};
    }
    pool->chunk_count = saved.chunk_count;
    return 1;
}

// A big chunk of 1000000 bytes adds only 262144 here, while VM_Held adds the full 1000000.
uint64_t VM_Used(const VMTYPE* pool) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < pool->chunk_count; ++i) sum += pool->chunks[i].used;
    return sum;
}

uint64_t VM_Held(const VMTYPE* pool) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < pool->chunk_count; ++i) sum += pool->chunks[i].size;
    return sum;
}

// Clears the records without freeing chunks they held. The first pool that fails stops the chain,
// leaving the later ones without a chunk index.
bool PS_InitVM() {
    std::memset(&PS_LocalVM, 0, sizeof PS_LocalVM);
    std::memset(&PS_GlobalVM, 0, sizeof PS_GlobalVM);
    std::memset(&PS_ContentGlobalVM, 0, sizeof PS_ContentGlobalVM);
    PS_AllocMode = 0;
    PS_DynaContext = nullptr;
    return VM_Init(&PS_LocalVM) && VM_Init(&PS_GlobalVM) && VM_Init(&PS_ContentGlobalVM);
}

// The content check comes before any pool is chosen, and a non-zero answer refuses the request.
// Local mode ignores the dynamic context; in global mode a context takes precedence over both
// global pools.
void* PS_alloc(uint32_t count, uint32_t size) {
    if (PS_ContentAllocCheck(static_cast<uint64_t>(count) * size)) return nullptr;
    if (PS_AllocMode == 0) return VM_Alloc(&PS_LocalVM, count, size);
    if (!PS_DynaContext) return VM_Alloc(PS_GlobalToContent ? &PS_ContentGlobalVM : &PS_GlobalVM, count, size);
    uint64_t n = static_cast<uint64_t>(count) * size;
    void* raw = n <= UINT32_MAX ? xmalloc(static_cast<size_t>(n) + sizeof(PSDMBlock), "PSDMBlock") : nullptr;
    if (!raw) {
        PS_Message("ERROR: Memory allocation error", nullptr);
        return nullptr;
    }
    auto* block = static_cast<PSDMBlock*>(raw);
    block->next = PS_DynaContext->blocks;
    PS_DynaContext->blocks = block;
    // The link header sits in front of the memory handed out, so the caller's address is not the
    // one xmalloc returned and must not be passed to xfree.
    return block + 1;
}

// The low four bits of save hold the level, which fits because a pool has at most 15 saves; the
// high four bits are kept in both modes.
void PS_stamp(PSObject& object) {
    if (PS_AllocMode) {
        object.type |= PS_GLOBAL;
        object.save &= 0xF0;
    } else {
        object.save = static_cast<uint8_t>((object.save & 0xF0) | PS_SaveLevel());
    }
}

PSObject PS_newarray(uint32_t count) {
    PSObject array = PS_make(PS_ARRAY, count);
    PS_stamp(array);
    uint8_t level = PS_AllocMode ? 0 : static_cast<uint8_t>(PS_SaveLevel());
    if (count == 0) {
        array.value.array = empty_array_area;
        return array;
    }
    auto* elements = static_cast<PSObject*>(PS_alloc(count, sizeof(PSObject)));
    array.value.array = elements;
    if (!elements) return array;
    PSObject null = PS_make_null();
    // The level goes into both halves of the byte: at save level 3 each element starts with 0x33,
    // in global mode with 0.
    null.save = static_cast<uint8_t>(level | (level << 4));
    for (uint32_t i = 0; i < count; ++i) elements[i] = null;
    return array;
}

// Simple values pass by default. A dictionary is judged by the flag in the dictionary itself, not
// by the bit in the object that refers to it, and one without a dictionary fails.
int PS_gcheck(const PSObject& object) {
    switch (PS_typeof(object)) {
    case PS_OPERATOR:
        return object.length == 0 ? 1 : PS_isglobal(object);
    case PS_DICT:
    case PS_EXTENDED:
        return object.value.dict && (object.value.dict->flags & PS_DICT_GLOBAL) ? 1 : 0;
    case PS_FILE:
        return PS_FileSaveLevel(static_cast<int>(object.value.word)) == 0 ? 1 : 0;
    case PS_STRING:
    case PS_ARRAY:
    case PS_PACKEDARRAY:
    case PS_UNICODESTRING:
        return PS_isglobal(object) ? 1 : 0;
    default:
        return 1;
    }
}

bool VM_Holds(const VMTYPE* pool, const void* address) {
    const char* p = static_cast<const char*>(address);
    for (uint32_t i = 0; i < pool->chunk_count; ++i) {
        const char* chunk = pool->chunks[i].chunk;
        if (p >= chunk && p < chunk + pool->chunks[i].size) return true;
    }
    return false;
}

// An address is new if its chunk was added after the save or if it lies at or past the old used
// count: with 4096 bytes used at the save, offset 4095 is old and 4096 is new. An address outside
// the pool, or a level no longer saved, gives false.
bool VM_MadeSince(const VMTYPE* pool, int level, const void* address) {
    if (level < 0 || static_cast<uint32_t>(level) >= pool->save_count) return false;
    const VMSaveLevel& saved = pool->levels[level];
    const char* p = static_cast<const char*>(address);
    for (uint32_t i = 0; i < pool->chunk_count; ++i) {
        const char* chunk = pool->chunks[i].chunk;
        if (p < chunk || p >= chunk + pool->chunks[i].size) continue;
        return i >= saved.chunk_count || static_cast<uint32_t>(p - chunk) >= saved.used_at_save[i];
    }
    return false;
}
