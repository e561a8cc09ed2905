/*
 * Keeps the state that a store is about to overwrite, so PS_SaveUndo must be called before the
 * container changes. What it copies depends on the kind, and the record then goes to the front of
 * the current save level's list.
 */
#include "ps/undo.h"

#include <cstring>

#include "ps/errors.h"
#include "ps/message.h"
#include "ps/vm.h"

int32_t PS_SaveUndo(PSUndoKind kind, void* container, PSKey key, const PSObject* old) {
    auto* record = static_cast<PSUndoRecord*>(VM_Alloc(&PS_LocalVM, 1, sizeof(PSUndoRecord)));
    if (!record) return PSE_VMerror;
    record->kind = kind;
    record->level = static_cast<uint8_t>(PS_SaveLevel());
    record->container = container;
    record->key = key;
    if (kind == PS_UNDO_DICT_HEADER) {
        PS_Message("Save UNDO for header of extended dictionary", nullptr);
        auto* copy = static_cast<PSDict*>(VM_Alloc(&PS_LocalVM, 1, sizeof(PSDict)));
        if (!copy) return PSE_VMerror;
        // Copies the header alone; whatever it points to stays shared with the live dictionary.
        std::memcpy(copy, container, sizeof(PSDict));
        record->old = PS_make(PS_DICT);
        record->old.value.dict = copy;
    } else if (kind == PS_UNDO_STRING_BYTES) {
        const auto count = static_cast<uint32_t>(key);
        auto* copy = static_cast<char*>(VM_Alloc(&PS_LocalVM, 1, count));
        if (!copy) return PSE_VMerror;
        std::memcpy(copy, container, count);
        record->old = PS_make(PS_STRING);
        record->old.value.string = copy;
    } else {
        record->old = old ? *old : PS_make(PS_DELETE);
    }
    // Linked in last, so a copy that could not be allocated leaves the list as it was.
    VMSaveLevel& level = PS_LocalVM.levels[PS_SaveLevel()];
    record->next = level.undo;
    level.undo = record;
    return 0;
}
