// Dictionaries: sorted arrays of {key, value} searched by binary search,
// the dictionary stack and key conversion.
//
// A large dictionary filled out of key order would move half its entries
// on every insertion. There, a new entry goes to the end instead, into a
// tail of sorted runs merged as a binary counter carries (the run sizes
// are the bits of the pending count, largest first), so insertion costs
// O(log n) amortized; the tail is merged into the sorted part when its
// largest run is as long, and at once when the entries are walked in
// order (PS_dictinorder) or removed.
//
// Keys are 64-bit integers. A name key is its id (0 and up); an integer
// key keeps all 32 bits of the integer and sorts below every name; a
// boolean is the id of a fixed name, a string the id of the name with the
// same bytes (all of them), a real the id of its "%g" text. So a
// dictionary compares nothing but integers.
#pragma once

#include <cstdint>

#include "ps/object.h"

using PSKey = int64_t;

constexpr PSKey PS_intkey(int32_t i) { return static_cast<PSKey>(i) - 0x180000000LL; }
constexpr bool PS_key_is_int(PSKey key) { return key < 0; }
constexpr int32_t PS_key_int(PSKey key) { return static_cast<int32_t>(key + 0x180000000LL); }

struct PSDictEntry {
    PSKey key;
    PSObject value;  // high nibble of value.save: level of the last store
};

// A block of a dynamic dictionary's chain: one link, then the caller's bytes.
struct PSDMBlock {
    PSDMBlock* next;
};

// Header flags.
constexpr uint8_t PS_DICT_DYNAMIC = 0x01;  // header and entries from the tracked allocator
constexpr uint8_t PS_DICT_FREED = 0x02;    // a freed dynamic dictionary's header, kept as a tombstone
constexpr uint8_t PS_DICT_FILTERED = 0x04; // the entry array is followed by a filter of its pending keys
constexpr uint8_t PS_DICT_EXEC = 0x10;
constexpr uint8_t PS_DICT_NOREAD = 0x20;
constexpr uint8_t PS_DICT_NOWRITE = 0x40;
constexpr uint8_t PS_DICT_GLOBAL = 0x80;

// The header of a dictionary. Extended objects (fonts, graphics states,
// text buffers, viewports) begin with the same header and carry their own
// type name id in type_name.
struct PSDict {
    int32_t type_name;   // id of "dicttype", or of an extended type name
    uint16_t reads;      // reads ("get") since the last new key, while a tail is pending
    uint8_t flags;
    uint8_t save_level;  // level at creation; raised when growth replaces the entries
    int32_t length;      // entries in use
    int32_t maxlength;   // room in the entry array
    int32_t pending;     // last entries not yet merged into the sorted part
    PSDMBlock* blocks;   // chain of a dynamic dictionary's blocks, else none
    PSDictEntry* entries;
};

using PSExtended = PSDict;

constexpr int PS_DICTSTACK_SIZE = 32;
// Fewest entries a local dictionary grows by; a large one doubles.
constexpr int32_t PS_DICT_GROWTH = 64;

extern PSDict* PS_dictstack[PS_DICTSTACK_SIZE];
extern int PS_dictcount;
extern PSDict* PS_systemdict;
extern PSDict* PS_globaldict;
extern PSDict* PS_userdict;
extern PSDict* PS_customdict;

// Set when "show" is defined anywhere as anything but the show operator,
// for the show machinery.
extern bool PS_ShowRedefined;

// Key conversion.
PSKey PS_boolkey(bool value);
// Key of a string or real object (other types give 0). mode as in
// PS_intern: a negative mode only looks up and gives a negative result for
// text no name has.
PSKey PS_keyname(const PSObject& object, int mode);
// Key of a name, integer, boolean or string object; -1 with ok false for
// other types; 0 for a string no name has (mode < 0); PS_NAME_POOL_FULL
// with ok false for a string the name pool has no room for (mode >= 0).
PSKey PS_objectkey(const PSObject& object, int lookup_mode, bool* ok);
// The error for a key PS_objectkey refused: "limitcheck" when the name
// pool had no room for the key's text, else "typecheck".
int32_t PS_keyerror(PSKey refused);

// A dictionary object for a header (literal, global bit from the header).
PSObject PS_dictobject(PSDict* dict);

// A new dictionary with room for n entries in the current allocation mode,
// or none when memory runs out.
PSDict* PS_newdict(int32_t n);
// A dynamic dictionary (tracked allocator, global, never grows), or none.
PSDict* PS_newdynadict(int32_t n);
// Frees a dynamic dictionary's block chain and entries. Its header stays
// behind, empty and marked freed, so that objects still pointing at it
// are refused ("invalidaccess") instead of reading freed memory. Other
// dictionaries lose their block chain only.
void PS_freedict(PSDict* dict);

inline bool PS_dictfreed(const PSDict* dict) { return dict && (dict->flags & PS_DICT_FREED); }

// Index of the key's entry, or a negative number when absent. The index
// holds until the dictionary gains or loses an entry or is put in order.
int PS_known(const PSDict* dict, PSKey key);
// Puts entries[0 .. length) in key order, the order "forall" gives, and
// returns them. Whatever walks a dictionary's entries calls this first.
PSDictEntry* PS_dictinorder(PSDict* dict);
// Told by "get" before it reads an entry: once a dictionary whose tail is
// pending has been read many times since its last new key, the tail is
// merged, so that later reads search the sorted part alone (a dictionary
// filled, then read). May move entries: hold no entry of it across this.
void PS_dictread(PSDict* dict);
// Pointer to the value stored under key, or none.
PSObject* PS_lookup(const PSDict* dict, PSKey key);
// Index of the first entry whose value matches object, or -1.
int PS_findvalue(const PSDict* dict, const PSObject& object);

// Stores key -> object with undo recording; a full local dictionary grows
// by 64 entries. 0 when a full global or dynamic dictionary cannot grow
// (the caller raises "dictfull").
int PS_def(PSDict* dict, PSKey key, const PSObject& object);
// 0 when removed, PSE_undefined when absent.
int32_t PS_undef(PSDict* dict, PSKey key);

// Looks a name, integer, boolean or string key up through the dictionary
// stack and replaces the object by the value found. Returns the key, or 0
// when not found.
PSKey PS_load(PSObject* object);
// The topmost dictionary of the stack that holds key, or none.
PSDict* PS_where(PSKey key);

// Name lookups through the dictionary stack are remembered until a
// dictionary on the stack gains or loses an entry or grows, or the stack
// changes. Code that changes the stack or entries other than through this
// module calls this.
void PS_DictStackChanged();

// The remembered lookups: a direct-mapped table of keys and the value
// slots they were found in, valid while the epoch is unchanged. Read
// inline by the execution loop (PS_loadname).
struct PSLookupCacheEntry {
    PSKey key;
    uint32_t epoch;
    PSObject* slot;
};
constexpr uint32_t PS_LOOKUP_CACHE_SIZE = 4096;
extern PSLookupCacheEntry PS_LookupCache[PS_LOOKUP_CACHE_SIZE];
extern uint32_t PS_LookupEpoch;

// PS_load of a name object, a remembered lookup answered in place.
inline PSKey PS_loadname(PSObject* name) {
    const PSKey key = static_cast<int32_t>(name->value.word);
    const PSLookupCacheEntry& cached = PS_LookupCache[static_cast<uint64_t>(key) % PS_LOOKUP_CACHE_SIZE];
    if (cached.key != key || cached.epoch != PS_LookupEpoch || key == 0) return PS_load(name);
    *name = *cached.slot;
    return key;
}

int32_t PS_begin(PSDict* dict);
int32_t PS_end();

// Empties the operand stack and sets the dictionary stack to systemdict,
// globaldict (customdict for the Custom form) and userdict.
void PS_ResetStacks();
void PS_ResetStacksCustom();

// Puts an entry back as it was before a store (restore's replay): old of
// type PS_DELETE removes the key, anything else is stored under it again
// (re-inserted when absent, if the entry array has room). Records nothing.
void PS_undoentry(PSDict* dict, PSKey key, const PSObject& old);
