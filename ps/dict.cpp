#include "ps/dict.h"

#include <algorithm>
#include <bit>
#include <new>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/undo.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

PSDict* PS_dictstack[PS_DICTSTACK_SIZE];
int PS_dictcount = 0;
PSDict* PS_systemdict = nullptr;
PSDict* PS_globaldict = nullptr;
PSDict* PS_userdict = nullptr;
PSDict* PS_customdict = nullptr;
bool PS_ShowRedefined = false;
PSLookupCacheEntry PS_LookupCache[PS_LOOKUP_CACHE_SIZE];
uint32_t PS_LookupEpoch = 1;

namespace {

int32_t dicttype_id() {
    static int32_t id = PS_intern("dicttype", 0);
    return id;
}

int32_t show_id() {
    static int32_t id = PS_intern("show", 0);
    return id;
}

// The show operator itself, as systemdict gets it when the operators are
// registered: defining it is no redefinition (text then goes on through
// the show engine, not through the name).
bool is_show_operator(const PSObject& object) {
    if (PS_typeof(object) != PS_OPERATOR) return false;
    const uint32_t family = object.value.word / 256, index = object.value.word % 256;
    if (family >= static_cast<uint32_t>(PS_FamilyCount) || !PS_Families[family].names) return false;
    // Row i of a family's table holds index i.
    for (const PSOpName* row = PS_Families[family].names; row->name; ++row)
        if (row->index == index) return std::strcmp(row->name, "show") == 0;
    return false;
}

// A dictionary's entries moved or changed in number. The remembered
// lookups hold slots only in dictionaries on the stack (any change of the
// stack forgets them all), so only a change there forgets them: a program
// filling a dictionary of its own keeps its names' lookups.
void entries_changed(const PSDict* dict) {
    for (int d = 0; d < PS_dictcount; ++d)
        if (PS_dictstack[d] == dict) {
            PS_DictStackChanged();
            return;
        }
}

// Index of key in entries[first, last), or -(insertion point + 1) when
// absent.
int search_run(const PSDictEntry* e, int first, int last, PSKey key) {
    int low = first, high = last - 1;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        if (e[mid].key < key) low = mid + 1;
        else if (e[mid].key > key) high = mid - 1;
        else return mid;
    }
    return -(low + 1);
}

// A large dictionary's entry array is followed by a filter of the keys in
// its pending tail (one byte per entry, two bits set per key), so that a
// key that is not there, as every new key is, is told in one look instead
// of a search of every pending run. It may answer "perhaps" for a key that
// is absent, never "no" for one that is there: bits are set as keys enter
// the tail and cleared only when the tail is merged away. It lives in the
// same block as the entries, so that growth, restore and the header's
// undo record always find the filter of the array they hold.
constexpr int32_t FILTER_FROM = 1024;
constexpr int32_t FILTER_UP_TO = int32_t{1} << 28;

bool has_filter(int32_t room) { return room >= FILTER_FROM && room <= FILTER_UP_TO; }

uint32_t filter_bytes(int32_t maxlength) { return std::bit_ceil(static_cast<uint32_t>(maxlength)); }

// Entries to allocate for room entries, with the filter when it has one.
uint32_t entries_with_filter(int32_t room) {
    if (!has_filter(room)) return static_cast<uint32_t>(room < 0 ? 0 : room);
    const uint32_t bytes = filter_bytes(room);
    return static_cast<uint32_t>(room) + (bytes + sizeof(PSDictEntry) - 1) / sizeof(PSDictEntry);
}

uint8_t* filter_of(const PSDict* dict) {
    if (!(dict->flags & PS_DICT_FILTERED)) return nullptr;
    return reinterpret_cast<uint8_t*>(dict->entries + dict->maxlength);
}

// The two bit positions of a key (a 64-bit mix, then two slices).
void filter_bits(const PSDict* dict, PSKey key, uint32_t* a, uint32_t* b) {
    uint64_t x = static_cast<uint64_t>(key);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    const uint32_t mask = filter_bytes(dict->maxlength) * 8 - 1;
    *a = static_cast<uint32_t>(x) & mask;
    *b = static_cast<uint32_t>(x >> 32) & mask;
}

void filter_add(PSDict* dict, PSKey key) {
    uint8_t* f = filter_of(dict);
    if (!f) return;
    uint32_t a, b;
    filter_bits(dict, key, &a, &b);
    f[a >> 3] = static_cast<uint8_t>(f[a >> 3] | (1u << (a & 7)));
    f[b >> 3] = static_cast<uint8_t>(f[b >> 3] | (1u << (b & 7)));
}

bool filter_may_hold(const PSDict* dict, PSKey key) {
    const uint8_t* f = filter_of(dict);
    if (!f) return true;
    uint32_t a, b;
    filter_bits(dict, key, &a, &b);
    return (f[a >> 3] >> (a & 7) & 1) && (f[b >> 3] >> (b & 7) & 1);
}

void filter_clear(PSDict* dict) {
    if (uint8_t* f = filter_of(dict)) std::memset(f, 0, filter_bytes(dict->maxlength));
}

// Index of key; when absent, -(insertion point + 1) in the sorted part.
int search(const PSDict* dict, PSKey key) {
    const int sorted = dict->length - dict->pending;
    const int i = search_run(dict->entries, 0, sorted, key);
    if (i >= 0 || dict->pending == 0 || !filter_may_hold(dict, key)) return i;
    int first = sorted;
    for (int32_t run = int32_t{1} << 30; run; run >>= 1) {
        if (!(dict->pending & run)) continue;
        const PSDictEntry* e = dict->entries;
        // Keys arriving in one direction miss every run at its ends.
        if (key >= e[first].key && key <= e[first + run - 1].key) {
            const int at = search_run(e, first, first + run, key);
            if (at >= 0) return at;
        }
        first += run;
    }
    return i;
}

bool key_less(const PSDictEntry& a, const PSDictEntry& b) { return a.key < b.key; }

// Merges the sorted ranges [first, middle) and [middle, last) in place
// through a copy of the shorter one. The copy's room is kept between
// calls: a merge of a large dictionary would otherwise map fresh memory
// (and fault in its pages) each time.
void merge_runs(PSDictEntry* first, PSDictEntry* middle, PSDictEntry* last) {
    static std::vector<PSDictEntry> scratch;
    if (first == middle || middle == last || !(middle->key < (middle - 1)->key)) return;
    const bool left_shorter = middle - first <= last - middle;
    try {
        if (left_shorter) scratch.assign(first, middle);
        else scratch.assign(middle, last);
    } catch (const std::bad_alloc&) {
        std::inplace_merge(first, middle, last, key_less);
        return;
    }
    if (left_shorter) {
        std::merge(scratch.begin(), scratch.end(), middle, last, first, key_less);
        return;
    }
    // From the back: the free room is at the end.
    PSDictEntry* out = last;
    PSDictEntry* left = middle;
    const PSDictEntry* right = scratch.data() + scratch.size();
    while (right != scratch.data()) {
        if (left != first && right[-1].key < left[-1].key) *--out = *--left;
        else *--out = *--right;
    }
}

// Merges the pending runs, smallest first, then the result into the
// sorted part.
void merge_pending(PSDict* dict) {
    if (dict->pending == 0) return;
    PSDictEntry* e = dict->entries;
    const int end = dict->length;
    int merged = 0;
    for (int64_t run = 1; run <= dict->pending; run <<= 1) {
        if (!(dict->pending & run)) continue;
        if (merged) merge_runs(e + end - merged - run, e + end - merged, e + end);
        merged += static_cast<int>(run);
    }
    merge_runs(e, e + end - merged, e + end);
    dict->pending = 0;
    filter_clear(dict);
    entries_changed(dict);
}

// Fewest entries an insertion must move before it goes to the pending
// tail instead: below that a move is cheaper than a run to search.
constexpr int PENDING_FROM = 1024;

// Puts a new key (absent, insertion point `at` in the sorted part) into
// the entry array, which has room for it. Returns the entry.
PSDictEntry& insert(PSDict* dict, int at, PSKey key, const PSObject& value) {
    if (dict->length == 0) dict->pending = 0;
    PSDictEntry* e = dict->entries;
    if (dict->pending == 0 && dict->length - at < PENDING_FROM) {
        std::memmove(&e[at + 1], &e[at], sizeof(PSDictEntry) * static_cast<size_t>(dict->length - at));
        e[at] = PSDictEntry{key, value};
        ++dict->length;
        entries_changed(dict);
        return e[at];
    }
    const int end = ++dict->length;
    e[end - 1] = PSDictEntry{key, value};
    filter_add(dict, key);
    dict->reads = 0;
    // Adding one to the pending count: each carry merges the two runs of
    // the carried size at the end.
    for (int32_t run = 1; dict->pending & run; run <<= 1) merge_runs(e + end - 2 * run, e + end - run, e + end);
    ++dict->pending;
    const int32_t largest = int32_t{1} << (31 - __builtin_clz(static_cast<uint32_t>(dict->pending)));
    entries_changed(dict);
    if (largest >= dict->length - dict->pending) {
        merge_pending(dict);
        return e[search_run(e, 0, end, key)];
    }
    // The new key is in the last run, whose size is the pending count's
    // lowest bit.
    const int32_t last_run = dict->pending & -dict->pending;
    return e[search_run(e, end - last_run, end, key)];
}

// Takes entry i out, the rest in key order.
void remove_at(PSDict* dict, int i) {
    std::memmove(&dict->entries[i], &dict->entries[i + 1],
                 sizeof(PSDictEntry) * static_cast<size_t>(dict->length - i - 1));
    --dict->length;
}

const char* key_text(PSKey key, char* buffer, size_t size) {
    if (PS_key_is_int(key)) {
        std::snprintf(buffer, size, "%d", PS_key_int(key));
        return buffer;
    }
    return PS_namestring(static_cast<int32_t>(key));
}

bool is_global(const PSDict* dict) { return (dict->flags & PS_DICT_GLOBAL) != 0; }

void mark_store(PSObject& value) {
    value.save = static_cast<uint8_t>((value.save & 0x0F) | (PS_SaveLevel() << 4));
}

// A global container takes an undo record only for values that would
// dangle after a restore.
bool needs_global_undo(const PSObject& value) {
    return !PS_gcheck(value) || PS_typeof(value) == PS_SAVE;
}

// Marks whether the entry array (of maxlength entries, just allocated)
// carries a filter, and fills it with the pending tail's keys.
void set_filter(PSDict* dict) {
    dict->flags = static_cast<uint8_t>(dict->flags & ~PS_DICT_FILTERED);
    if (!has_filter(dict->maxlength)) return;
    dict->flags |= PS_DICT_FILTERED;
    filter_clear(dict);
    for (int32_t i = dict->length - dict->pending; i < dict->length; ++i) filter_add(dict, dict->entries[i].key);
}

bool grow(PSDict* dict, PSKey key) {
    char text[16];
    // Doubling keeps filling a large dictionary linear in time and memory:
    // the old arrays, not reused until a restore, add up to the new one's
    // size, and each copy fills fresh memory, whose first touch costs more
    // than the copy (growing by half the size took a sixth longer).
    const int64_t wanted = int64_t{dict->maxlength} + std::max<int64_t>(PS_DICT_GROWTH, dict->maxlength);
    const int32_t room = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    // Local dictionaries grow in local VM whatever the allocation mode:
    // a block of a dynamic dictionary's chain would vanish with it.
    auto* entries = room > dict->maxlength
        ? static_cast<PSDictEntry*>(VM_Alloc(&PS_LocalVM, entries_with_filter(room), sizeof(PSDictEntry)))
        : nullptr;
    if (!entries) {
        PS_Message("VM-ERROR: Can't extend dictionary for: ", key_text(key, text, sizeof text));
        return false;
    }
    int level = PS_SaveLevel();
    if (dict->save_level < level) {
        if (PS_SaveUndo(PS_UNDO_DICT_HEADER, dict, 0, nullptr) != 0) return false;
        dict->save_level = static_cast<uint8_t>(level);
    }
    std::memcpy(entries, dict->entries, sizeof(PSDictEntry) * static_cast<size_t>(dict->length));
    dict->entries = entries;
    entries_changed(dict);
    dict->maxlength = room;
    set_filter(dict);
    PS_Message("INFO: dictionary is extended for: ", key_text(key, text, sizeof text));
    return true;
}

}  // namespace

PSKey PS_boolkey(bool value) {
    static int32_t true_id = PS_intern("booleantype\ttrue", 0);
    static int32_t false_id = PS_intern("booleantype\tfalse", 0);
    return value ? true_id : false_id;
}

PSKey PS_keyname(const PSObject& object, int mode) {
    switch (PS_typeof(object)) {
    case PS_REAL: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(object.value.real));
        return PS_intern(text, 1);
    }
    case PS_STRING:
        return PS_intern_bytes(object.value.string, object.length, mode);
    default:
        return 0;
    }
}

PSKey PS_objectkey(const PSObject& object, int lookup_mode, bool* ok) {
    *ok = true;
    switch (PS_typeof(object)) {
    case PS_NAME:
        return static_cast<int32_t>(object.value.word);
    case PS_INTEGER:
        return PS_intkey(object.value.integer);
    case PS_BOOLEAN:
        return PS_boolkey(object.value.word != 0);
    case PS_STRING: {
        PSKey key = PS_keyname(object, lookup_mode);
        if (key == PS_NAME_POOL_FULL) *ok = false;
        return key < 0 && key != PS_NAME_POOL_FULL ? 0 : key;
    }
    default:
        *ok = false;
        return -1;
    }
}

int32_t PS_keyerror(PSKey refused) { return refused == PS_NAME_POOL_FULL ? PSE_limitcheck : PSE_typecheck; }

PSObject PS_dictobject(PSDict* dict) {
    PSObject o = PS_make(dict->type_name == dicttype_id() ? PS_DICT : PS_EXTENDED);
    if (is_global(dict)) o.type |= PS_GLOBAL;
    o.save = dict->save_level & 0x0F;
    o.value.dict = dict;
    return o;
}

PSDict* PS_newdict(int32_t n) {
    if (n < 0) n = 0;
    auto* dict = static_cast<PSDict*>(PS_alloc(1, sizeof(PSDict)));
    if (!dict) return nullptr;
    auto* entries = static_cast<PSDictEntry*>(PS_alloc(entries_with_filter(n), sizeof(PSDictEntry)));
    if (!entries) return nullptr;
    std::memset(dict, 0, sizeof *dict);
    dict->type_name = dicttype_id();
    dict->flags = PS_AllocMode ? PS_DICT_GLOBAL : 0;
    dict->save_level = PS_AllocMode ? 0 : static_cast<uint8_t>(PS_SaveLevel());
    dict->maxlength = n;
    dict->entries = entries;
    set_filter(dict);
    return dict;
}

PSDict* PS_newdynadict(int32_t n) {
    if (n < 0) n = 0;
    auto* dict = static_cast<PSDict*>(pellix::xmalloc(sizeof(PSDict), "dynaDict"));
    if (!dict) return nullptr;
    auto* entries = static_cast<PSDictEntry*>(
        pellix::xmalloc(sizeof(PSDictEntry) * static_cast<size_t>(entries_with_filter(n)), "dynaDictEntry"));
    if (!entries) {
        pellix::xfree(dict, "dynaDict");
        return nullptr;
    }
    std::memset(dict, 0, sizeof *dict);
    dict->type_name = dicttype_id();
    dict->flags = PS_DICT_DYNAMIC | PS_DICT_GLOBAL;
    dict->maxlength = n;
    dict->entries = entries;
    set_filter(dict);
    return dict;
}

void PS_freedict(PSDict* dict) {
    if (!dict) return;
    PS_DictStackChanged();
    for (PSDMBlock* b = dict->blocks; b;) {
        PSDMBlock* next = b->next;
        pellix::xfree(b, "PSDMBlock");
        b = next;
    }
    dict->blocks = nullptr;
    if (dict->flags & PS_DICT_DYNAMIC) {
        pellix::xfree(dict->entries, "dynaDictEntry");
        dict->entries = nullptr;
        dict->length = 0;
        dict->maxlength = 0;
        dict->flags |= PS_DICT_FREED | PS_DICT_NOWRITE;
    }
}

int PS_known(const PSDict* dict, PSKey key) {
    if (!dict || !dict->entries) {
        PS_Message("PS_known: NULL dictionary address", nullptr);
        return -1;
    }
    return search(dict, key);
}

PSObject* PS_lookup(const PSDict* dict, PSKey key) {
    int i = PS_known(dict, key);
    return i >= 0 ? &dict->entries[i].value : nullptr;
}

PSDictEntry* PS_dictinorder(PSDict* dict) {
    merge_pending(dict);
    return dict->entries;
}

void PS_dictread(PSDict* dict) {
    // A merge moves every entry once; a read of a key in the tail searches
    // several runs. After this many reads the merge has paid for itself,
    // and a program that alternates reads and new keys merges at most once
    // per this many reads.
    constexpr uint16_t READS_BEFORE_MERGE = 1024;
    if (dict->pending == 0) return;
    if (++dict->reads >= READS_BEFORE_MERGE) merge_pending(dict);
}

int PS_findvalue(const PSDict* dict, const PSObject& object) {
    PS_dictinorder(const_cast<PSDict*>(dict));
    int type = PS_typeof(object);
    for (int i = 0; i < dict->length; ++i) {
        const PSObject& v = dict->entries[i].value;
        if (PS_typeof(v) != type) continue;
        switch (type) {
        case PS_NULL:
        case PS_MARK:
            return i;
        case PS_DELETE:
            continue;
        case PS_OPERATOR:
        case PS_STRING:
        case PS_ARRAY:
        case PS_PACKEDARRAY:
        case PS_UNICODESTRING:
            if (v.value.pointer == object.value.pointer && v.length == object.length) return i;
            break;
        default:
            if (v.value.pointer == object.value.pointer) return i;
        }
    }
    return -1;
}

int PS_def(PSDict* dict, PSKey key, const PSObject& object) {
    if (key == show_id() && !is_show_operator(object)) PS_ShowRedefined = true;
    const int level = PS_SaveLevel();
    int i = search(dict, key);
    if (i >= 0) {
        PSObject& slot = dict->entries[i].value;
        bool record = is_global(dict)
            ? needs_global_undo(object)
            : dict->save_level < level && (slot.save >> 4) < level;
        if (record && PS_SaveUndo(PS_UNDO_DICT_ENTRY, dict, key, &slot) != 0) return 0;
        slot = object;
        mark_store(slot);
        return 1;
    }
    if (dict->length >= dict->maxlength) {
        if (is_global(dict)) {
            char text[16];
            PS_Message("ERROR: Dictionary overflow when define: ", key_text(key, text, sizeof text));
            return 0;
        }
        if (!grow(dict, key)) return 0;
    }
    bool record = is_global(dict) ? needs_global_undo(object) : dict->save_level < level;
    if (record && PS_SaveUndo(PS_UNDO_DICT_ENTRY, dict, key, nullptr) != 0) return 0;
    mark_store(insert(dict, -i - 1, key, object).value);
    return 1;
}

int32_t PS_undef(PSDict* dict, PSKey key) {
    merge_pending(dict);
    int i = search(dict, key);
    if (i < 0) return PSE_undefined;
    const PSObject& slot = dict->entries[i].value;
    const int level = PS_SaveLevel();
    if (!is_global(dict) && dict->save_level < level && (slot.save >> 4) < level) {
        if (int32_t e = PS_SaveUndo(PS_UNDO_DICT_ENTRY, dict, key, &slot)) return e;
    }
    remove_at(dict, i);
    entries_changed(dict);
    return 0;
}

PSKey PS_load(PSObject* object) {
    bool ok;
    PSKey key = PS_objectkey(*object, -1, &ok);
    if (!ok) {
        PS_Message("INTERNAL ERROR ", "PS_load has Inavlid operand type");
        return 0;
    }
    if (key == 0) return 0;
    PSLookupCacheEntry& cached = PS_LookupCache[static_cast<uint64_t>(key) % PS_LOOKUP_CACHE_SIZE];
    if (cached.key == key && cached.epoch == PS_LookupEpoch) {
        *object = *cached.slot;
        return key;
    }
    for (int d = PS_dictcount - 1; d >= 0; --d) {
        const PSDict* dict = PS_dictstack[d];
        int i = search(dict, key);
        if (i >= 0) {
            cached = {key, PS_LookupEpoch, &dict->entries[i].value};
            *object = dict->entries[i].value;
            return key;
        }
    }
    return 0;
}

PSDict* PS_where(PSKey key) {
    for (int d = PS_dictcount - 1; d >= 0; --d)
        if (search(PS_dictstack[d], key) >= 0) return PS_dictstack[d];
    return nullptr;
}

void PS_DictStackChanged() { ++PS_LookupEpoch; }

int32_t PS_begin(PSDict* dict) {
    if (PS_dictcount >= PS_DICTSTACK_SIZE) return PSE_dictstackoverflow;
    PS_DictStackChanged();
    PS_dictstack[PS_dictcount++] = dict;
    return 0;
}

int32_t PS_end() {
    if (PS_dictcount <= 0) return PSE_dictstackunderflow;
    --PS_dictcount;
    PS_DictStackChanged();
    return 0;
}

void PS_ResetStacks() {
    PS_ocount = 0;
    PS_DictStackChanged();
    PS_dictstack[0] = PS_systemdict;
    PS_dictstack[1] = PS_globaldict;
    PS_dictstack[2] = PS_userdict;
    PS_dictcount = 3;
}

void PS_ResetStacksCustom() {
    PS_ResetStacks();
    PS_dictstack[1] = PS_customdict;
}

void PS_undoentry(PSDict* dict, PSKey key, const PSObject& old) {
    PS_DictStackChanged();
    bool remove = PS_typeof(old) == PS_DELETE;
    if (remove) merge_pending(dict);
    int i = search(dict, key);
    if (i >= 0) {
        if (remove) {
            remove_at(dict, i);
        } else {
            dict->entries[i].value = old;
        }
        return;
    }
    if (remove) return;
    if (dict->length >= dict->maxlength) {
        PS_Message("PS_restore ERROR: ", "Too smalldictionary for undef UNDO");
        return;
    }
    insert(dict, -i - 1, key, old);
}
