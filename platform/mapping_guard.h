// Keeps a process alive when the file under one of its shared mappings
// shrinks. A page of a MAP_SHARED view that lies past the file's end
// raises SIGBUS on any access, so one `truncate` of a store file would
// end every program that has it mapped. Pagefile-backed memory never
// shrinks under its users; this guard keeps that promise: a fault inside a
// guarded range puts zero-filled private pages over the whole range, at
// the same address, marks the range lost and lets the access run again.
// Its owner sees the mark and maps the file again (SharedMapping::intact
// and reattach). Faults anywhere else go to the handler that was there
// before, or end the process as they always did.
#pragma once

#include <cstddef>

namespace pellix::platform {

// Guards [start, start + size). A slot number, or -1 when every slot is
// taken (the range is then unguarded).
int guard_mapping(void* start, std::size_t size);

// Ends the guard of a slot; call before unmapping its range.
void unguard_mapping(int slot);

// True when a fault replaced the slot's range since it was last cleared.
bool mapping_lost(int slot);

// Clears the mark, before the range is mapped again over a sound file.
void clear_mapping_lost(int slot);

}  // namespace pellix::platform
