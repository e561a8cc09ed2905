#include "ps/save.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/undo.h"
#include "ps/vm.h"

namespace {

// A serial number per save, kept per level: a save object whose level was
// restored and saved again no longer matches and is refused.
uint32_t serial_of_level[VM_MAX_SAVES + 1];
uint32_t next_serial = 1;

// The string bytes whose old contents each save level already keeps, as
// first byte -> end: writing them again at that level needs no new copy.
std::map<const char*, const char*> kept_strings[VM_MAX_SAVES + 1];

bool already_kept(int level, const char* first, const char* end) {
    const auto& kept = kept_strings[level];
    auto it = kept.upper_bound(first);
    if (it == kept.begin()) return false;
    --it;
    return it->second >= end;
}

void run_save_hooks(int level) {
    for (int f = 0; f < PS_FamilyCount; ++f)
        if (PS_Families[f].save_hook) PS_Families[f].save_hook(level);
}

void run_restore_hooks(int level) {
    for (int f = PS_FamilyCount; f-- > 0;)
        if (PS_Families[f].restore_hook) PS_Families[f].restore_hook(level);
}

// True when an operand refers to something a restore to level frees. A
// dictionary is judged by where its header lives, since growth after a
// save raises the header's level without making the dictionary newer.
bool in_the_way(const PSObject& o, int level) {
    switch (PS_typeof(o)) {
    case PS_STRING:
    case PS_ARRAY:
    case PS_PACKEDARRAY:
    case PS_UNICODESTRING:
        return !PS_isglobal(o) && (o.save & 0x0F) > level;
    case PS_DICT:
    case PS_EXTENDED:
        return o.value.dict && VM_MadeSince(&PS_LocalVM, level, o.value.dict);
    case PS_FILE:
        return PS_FileSaveLevel(static_cast<int>(o.value.word)) > level;
    default:
        return false;
    }
}

// Checks the operand stack; with force cuts it at the first object in the
// way. False when an object is in the way and force is not given.
bool clear_operands(int level, int force) {
    for (int i = 0; i < PS_ocount; ++i) {
        if (!in_the_way(PS_ostack[i], level)) continue;
        char where[48];
        if (!force) {
            std::snprintf(where, sizeof where, "[%d]", i);
            PS_Message("ERROR: PS_restore: invalid operand ", where);
            return false;
        }
        std::snprintf(where, sizeof where, "[%d], discard %d items", i, PS_ocount - i);
        PS_Message("ERROR: PS_restore: invalid operand ", where);
        PS_ocount = i;
        return true;
    }
    return true;
}

// Checks the dictionary stack; with force pops the dictionaries made after
// the save (the three permanent ones stay).
bool clear_dictionaries(int level, int force) {
    for (int i = 0; i < PS_dictcount; ++i) {
        if (!VM_MadeSince(&PS_LocalVM, level, PS_dictstack[i])) continue;
        char where[16];
        std::snprintf(where, sizeof where, "[%d]", i);
        PS_Message("ERROR: PS_restore: invalid dictionary ", where);
        if (!force) return false;
        PS_dictcount = i > 3 ? i : 3;
        PS_DictStackChanged();
        return true;
    }
    return true;
}

// True when a procedure that would be freed still has objects to run; one
// whose last object is running (the "/rs {restore} def ... rs" idiom of
// figure prologs) is not in the way.
bool inside_newer_procedure(int level) {
    for (int d = 0; d < PS_ExecDepth(); ++d) {
        const PSObject* body = PS_ExecutingBody(d);
        if (body && VM_MadeSince(&PS_LocalVM, level, body)) return true;
    }
    return false;
}

void replay(PSUndoRecord* record) {
    for (; record; record = record->next) {
        switch (record->kind) {
        case PS_UNDO_ARRAY_ELEMENT:
            static_cast<PSObject*>(record->container)[record->key] = record->old;
            break;
        case PS_UNDO_DICT_ENTRY:
            PS_undoentry(static_cast<PSDict*>(record->container), record->key, record->old);
            break;
        case PS_UNDO_DICT_HEADER:
            *static_cast<PSDict*>(record->container) = *record->old.value.dict;
            break;
        case PS_UNDO_STRING_BYTES:
            std::memcpy(record->container, record->old.value.string, static_cast<size_t>(record->key));
            break;
        }
    }
}

}  // namespace

int PS_save() {
    const int level = PS_SaveLevel();
    run_save_hooks(level);
    VMSaveLevel& record = PS_LocalVM.levels[level];
    record.packing = PS_Packing;
    record.alloc_mode = PS_AllocMode;
    record.dyna_context = PS_DynaContext;
    if (VM_Save(&PS_LocalVM) < 0) {
        run_restore_hooks(level);
        return -1;
    }
    PS_LocalVM.levels[level + 1].undo = nullptr;
    kept_strings[level + 1].clear();
    serial_of_level[level] = next_serial++;
    return level;
}

PSObject PS_saveobject(int level) {
    PSObject save = PS_make(PS_SAVE, static_cast<uint32_t>(level));
    save.value.word = serial_of_level[level];
    return save;
}

int32_t PS_restore(int level, int force) {
    if (level < 0 || level > VM_MAX_SAVES) return PSE_invalidrestore;
    const int current = PS_SaveLevel();
    if (level < current && !force && inside_newer_procedure(level)) {
        PS_Message("ERROR: PS_restore: ", "restore from inside a procedure made after the save");
        return PSE_invalidrestore;
    }
    if (!clear_operands(level, force)) return PSE_invalidrestore;
    if (!clear_dictionaries(level, force)) return PSE_invalidrestore;
    for (int i = 0, used = PS_FileSlotsUsed(); i < used; ++i)
        if (PS_FileSaveLevel(i) > level) PS_closefile(i);
    if (level < current) {
        for (int l = current; l > level; --l) {
            replay(PS_LocalVM.levels[l].undo);
            PS_LocalVM.levels[l].undo = nullptr;
            kept_strings[l].clear();
        }
        VM_Restore(&PS_LocalVM, level);
        PS_DictStackChanged();
        for (int l = level; l <= VM_MAX_SAVES; ++l) serial_of_level[l] = 0;
    }
    const VMSaveLevel& record = PS_LocalVM.levels[level];
    PS_AllocMode = record.alloc_mode;
    PS_DynaContext = record.dyna_context;
    PS_Packing = record.packing;
    run_restore_hooks(level);
    return 0;
}

int32_t PS_restoreobject(const PSObject& save, int force) {
    int level = static_cast<int>(save.length);
    if (level < 0 || level >= PS_SaveLevel() || serial_of_level[level] != save.value.word) {
        PS_Message("ERROR: PS_restore: ", "save object no longer valid");
        return PSE_invalidrestore;
    }
    return PS_restore(level, force);
}

int32_t PS_arrayput(const PSObject& array, int64_t index, const PSObject& value) {
    int t = PS_typeof(array);
    if (t != PS_ARRAY && t != PS_PACKEDARRAY) return PSE_typecheck;
    if (index < 0 || index >= array.length) return PSE_rangecheck;
    const int level = PS_SaveLevel();
    PSObject& slot = array.value.array[index];
    bool dangles = !PS_isglobal(array) || !PS_gcheck(value) || PS_typeof(value) == PS_SAVE;
    if (dangles && (array.save & 0x0F) < level && (slot.save >> 4) < level) {
        if (int32_t e = PS_SaveUndo(PS_UNDO_ARRAY_ELEMENT, array.value.array, index, &slot)) return e;
    }
    slot = value;
    slot.save = static_cast<uint8_t>((value.save & 0x0F) | level << 4);
    return 0;
}

int32_t PS_stringchange(const PSObject& string, uint32_t first, uint32_t count) {
    if (string.type & PS_NOWRITE) return PSE_invalidaccess;
    if (PS_isglobal(string)) return PS_SafeGlobalObjectCheck(string);
    const int level = PS_SaveLevel();
    if (count == 0 || (string.save & 0x0F) >= level || !string.value.string) return 0;
    const size_t unit = PS_typeof(string) == PS_UNICODESTRING ? 2 : 1;
    char* whole = string.value.string;
    const char* changed = whole + first * unit;
    if (already_kept(level, changed, changed + count * unit)) return 0;
    // A string over the program's own buffers (a filter's, an editor
    // line's) is no part of what restore rolls back.
    if (!VM_Holds(&PS_LocalVM, whole)) return 0;
    // The whole string is kept: the next change of it at this level is
    // then found kept whatever part it touches.
    const size_t bytes = string.length * unit;
    if (int32_t e = PS_SaveUndo(PS_UNDO_STRING_BYTES, whole, static_cast<PSKey>(bytes), nullptr)) return e;
    const char*& end = kept_strings[level][whole];
    if (end < whole + bytes) end = whole + bytes;
    return 0;
}
