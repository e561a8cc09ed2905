// The one path by which operators change the contents of arrays, packed
// arrays and dictionaries (strings: PS_stringchange): the container's
// write access, what a global container may take (nothing that a restore
// would leave dangling; the safe mode's sandbox rules), and the undo
// records that let restore, and the end of a document, take the store
// back. No operator writes object contents another way.
#pragma once

#include <cstdint>

#include "ps/dict.h"
#include "ps/object.h"

// 0 when value may go into an element of array, else "typecheck" (not an
// array) or "invalidaccess".
int32_t PS_ArrayStoreCheck(const PSObject& array, const PSObject& value);

// PS_ArrayStoreCheck, then the store with its undo record.
int32_t PS_ArrayStore(const PSObject& array, int64_t index, const PSObject& value);

// 0 when key may take value in dict (value none: may be removed), else
// "invalidaccess". A store into one of the program's global dictionaries
// is remembered here, to be put back when the document ends.
int32_t PS_DictStoreCheck(PSDict* dict, PSKey key, const PSObject* value);

// PS_DictStoreCheck, then the store with its undo record; "dictfull" when
// a full dictionary cannot grow.
int32_t PS_DictStore(PSDict* dict, PSKey key, const PSObject& value);

// PS_DictStoreCheck, then the removal; an absent key is no error.
int32_t PS_DictRemove(PSDict* dict, PSKey key);
