// Virtual memory pools and the interpreter's allocation modes.
//
// A VMTYPE is a list of 256 KB chunks filled from the front with no free
// operation: memory goes back only when the whole pool returns to a save
// level. The interpreter owns a local pool (rolled back by save/restore)
// and a global one (never restored); the document writers use private
// pools of the same type and save and restore them themselves.
#pragma once

#include <cstdint>

#include "ps/object.h"

struct PSUndoRecord;

constexpr uint32_t VM_CHUNK_SIZE = 262144;
constexpr int VM_MAX_CHUNKS = 1024;
constexpr int VM_MAX_SAVES = 15;

struct VMCHUNKINDEX {
    char* chunk;
    uint32_t used;  // a private big chunk counts as full
    uint32_t size;  // bytes the chunk holds
};

struct VMSaveLevel {
    int packing;            // the scanner's packing flag at the save
    int alloc_mode;         // 0 local, non-zero global
    PSDict* dyna_context;   // dynamic-dictionary context at the save
    uint32_t chunk_count;   // chunks in use at the save
    uint32_t* used_at_save; // each chunk's used count at the save (in the pool itself)
    PSUndoRecord* undo;     // stores made while this level is current, newest first
};

struct VMTYPE {
    uint32_t chunk_count;
    VMCHUNKINDEX* chunks;   // VM_MAX_CHUNKS entries
    uint32_t save_count;    // for the local VM: the current save level
    VMSaveLevel levels[VM_MAX_SAVES + 1];
};

// Initialises a pool (allocating the record when given none). Chunks the
// record held before are not freed. Returns the pool, or none after
// "PS ERROR: VM initialization failed".
VMTYPE* VM_Init(VMTYPE* pool);

// a x b bytes, 8-byte aligned, or none with a message. The product is
// checked: one that does not fit in 32 bits is refused like any other
// impossible request (callers raise "VMerror").
void* VM_Alloc(VMTYPE* pool, uint32_t a, uint32_t b);

// Pushes a save level: its index (0-14), or -1 after "Too many saves".
int VM_Save(VMTYPE* pool);

// Returns the pool to a level below the save count: 1, or -1 after
// "Invalid restore: out of order...". Chunks made since are freed.
int VM_Restore(VMTYPE* pool, int level);

// Sum of the used counts of every chunk.
uint64_t VM_Used(const VMTYPE* pool);
// Bytes the pool's chunks hold, big chunks at their size.
uint64_t VM_Held(const VMTYPE* pool);

// The interpreter's pools and allocation state. Document content that
// asks for global VM gets its own pool: what it makes there is told apart
// from the program's global objects by where it lives, and a document that
// fills it cannot starve the program's global VM.
extern VMTYPE PS_LocalVM;
extern VMTYPE PS_GlobalVM;
extern VMTYPE PS_ContentGlobalVM;
// Set by the safe mode while global allocations go to the content pool.
extern bool PS_GlobalToContent;
extern int PS_AllocMode;          // 0 local, non-zero global
extern PSDict* PS_DynaContext;    // dynamic dictionary receiving global allocations, or none

inline int PS_SaveLevel() { return static_cast<int>(PS_LocalVM.save_count); }

// Starts both pools with local mode and no dynamic context. Returns false
// when a pool cannot be initialised.
bool PS_InitVM();

// count x size bytes where the allocation mode says: local VM, a block
// chained to the dynamic-dictionary context, or global VM. None on failure.
void* PS_alloc(uint32_t count, uint32_t size);

// Marks a new composite object as made now: the current save level in
// local mode, the global bit (and level 0) in global mode.
void PS_stamp(PSObject& object);

// A new array of count nulls in the current mode. Allocation failure gives
// an object whose value is none; the caller raises "VMerror".
PSObject PS_newarray(uint32_t count);

// 1 when the object may be stored into a global dictionary or array.
int PS_gcheck(const PSObject& object);

// True when the address lies in memory the pool handed out after it was
// saved at level (0-14), that is memory a restore to that level frees.
bool VM_MadeSince(const VMTYPE* pool, int level, const void* address);

// True when the address lies in one of the pool's chunks (big ones at
// their size).
bool VM_Holds(const VMTYPE* pool, const void* address);
