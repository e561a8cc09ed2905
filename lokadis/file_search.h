// Each program's file-type records in the store: the type's search path,
// expanded once per program and cache restart, and the cache of every
// answer, found or absent, that searches of the type gave.
#pragma once

#include "lokadis/store.h"

#include <functional>
#include <string>

namespace lokadis {

// A file type's record in a program's list: four words. The cache is a
// hash of the names asked for (compared exactly, as file names are) to the
// found path, or to 1 for known absent: a list, walked name by name, made
// a whole-tree lookup quadratic.
enum FileTypeField { kTypeCache = 0, kTypePaths = 1, kTypeExtensions = 2, kTypeMake = 3 };
constexpr uint32_t kFileCacheBuckets = 1021;

// The cached answer's value word for name, or nullptr when not cached.
uint32_t* cached_answer(Store& store, LKDOffset cache, const char* name);

// The record of type for program, made and expanded on first use; 0 when
// the store has no room. The caller holds the lock.
LKDOffset FindFormat(Store& store, const char* program, const char* type);

// The four words of that record, or nullptr.
uint32_t* FindFormatWords(Store& store, const char* program, const char* type);

// Calls visit for the record of every file type of every program.
void each_file_type(Store& store, const std::function<void(const char* type, uint32_t* record)>& visit);

}  // namespace lokadis
