// The search of a file type and name on behalf of this process's program:
// the type's search path is expanded once per program and cache restart,
// and every answer, found or absent, is cached in the store.
#pragma once

#include "lokadis/store.h"

#include <functional>
#include <string>

namespace lokadis {

// A file type's record in a program's list: four words.
enum FileTypeField { kTypeCache = 0, kTypePaths = 1, kTypeExtensions = 2, kTypeMake = 3 };

// The record of type for program, made and expanded on first use; 0 when
// the store has no room. The caller holds the lock.
LKDOffset FindFormat(Store& store, const char* program, const char* type);

// Calls visit for the cache list head of every file type of every program.
void each_file_type(Store& store, const std::function<void(const char* type, uint32_t* record)>& visit);

}  // namespace lokadis
