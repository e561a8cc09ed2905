// Save and restore: the families' hooks, the undo replay, the one store
// path into array elements that keeps restore able to undo it, and the
// check every change of string contents goes through.
#pragma once

#include <cstdint>

#include "ps/object.h"

// Runs the families' save hooks, keeps the packing flag, allocation mode
// and dynamic-dictionary context, and pushes a local VM level. Returns the
// level saved (0-14), or -1 when no level is left (the hooks are undone).
int PS_save();

// Returns to save level a: objects in the way on the operand stack (made
// after the save) and dictionaries on the dictionary stack made after it
// give "invalidrestore" with nothing changed; with force the operand stack
// is cut below the first of them and dictionaries made after the save are
// popped (never below the three permanent ones). Streams opened after the
// save are closed, the undo logs replayed, the pools rolled back, and the
// hooks run in reverse order. A stale save object (serial) is refused.
int32_t PS_restore(int level, int force);

// Same, checking a save object's serial number first.
int32_t PS_restoreobject(const PSObject& save, int force);

// A save object for a level just saved.
PSObject PS_saveobject(int level);

// Stores value into element index of an array object, recording the old
// value when restore must take the store back. "typecheck" for anything
// but an array or packed array, "rangecheck" for an index outside it.
int32_t PS_arrayput(const PSObject& array, int64_t index, const PSObject& value);

// Every operator that changes the contents of an existing string calls
// this first, for count elements from first: a read-only string, or one
// of the program's global strings while a document runs, gives
// "invalidaccess"; a local
// string made before the current save has its contents kept (once per
// save level), so that restore puts them back. 0, or the error.
int32_t PS_stringchange(const PSObject& string, uint32_t first, uint32_t count);
