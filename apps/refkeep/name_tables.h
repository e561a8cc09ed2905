// The two program-wide name tables: entry types and field names. Records
// hold indexes into them, so every loaded file shares one spelling per
// name: the first one met, which is also the one written back.
#pragma once

#include <string>

// Fixed slots of the type table; real entry types start at kFirstEntryType.
enum { kUnknownType = 0, kCommentType = 1, kPreambleType = 2, kStringType = 3, kFirstEntryType = 4 };

constexpr int kTypeTableSize = 128;
constexpr int kFieldTableSize = 512;

// Empties the type table and fills its four fixed slots.
void InitTypeTable();
// Empties the field table.
void InitFieldTable();

// The index of `name` (compared without regard to ASCII case), appended
// when absent. A full table refuses a new name with -1: the caller skips
// what needed it rather than losing the program's unsaved work.
int TypeIndex(const char* name);
int FieldIndex(const char* name);

int TypeCount();
int FieldCount();
// The stored spelling of a valid index.
const std::string& TypeName(int index);
const std::string& FieldName(int index);
