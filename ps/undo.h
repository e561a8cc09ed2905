// The undo log that lets restore take back stores into containers that
// existed before a save. Records live in local VM whatever the allocation
// mode, one list per save level (VMSaveLevel::undo), newest first.
#pragma once

#include <cstdint>

#include "ps/dict.h"

enum PSUndoKind : uint8_t {
    PS_UNDO_ARRAY_ELEMENT = 9,
    PS_UNDO_DICT_ENTRY = 10,
    PS_UNDO_STRING_BYTES = 11,
    PS_UNDO_DICT_HEADER = 14,
};

struct PSUndoRecord {
    PSUndoRecord* next;
    uint8_t kind;
    uint8_t level;      // save level current when the record was made
    void* container;    // the array elements or the dictionary header
    PSKey key;          // key, element index, or byte count of string bytes
    PSObject old;       // old value; PS_DELETE when the key did not exist;
                        // for a header, a dictionary object over a copy of
                        // it; for string bytes, a string over their copy
};

// Appends a record to the current level's list; 0, or PSE_VMerror when
// local VM is exhausted. For a header it posts "Save UNDO for header of
// extended dictionary" and keeps a copy of the header; for string bytes
// (container the first byte, key their count) it keeps a copy of them.
int32_t PS_SaveUndo(PSUndoKind kind, void* container, PSKey key, const PSObject* old);
