// The one gate of file access. Every file the interpreter, graphics, DVI,
// fonts and writers open, read, write, list, probe or delete goes through
// the calls below, with the use it makes of the file; while document
// content runs (the safe mode) the document's reach decides:
//  - reading, listing and probing: the document's folder, the TeX tree
//    and the scratch folder (PS_SafeReadCheck);
//  - writing and deleting: the scratch folder (PS_SafeWriteCheck);
//  - the program's own cache folders, under names the program makes,
//    never a name content supplies.
// Outside the safe mode the program reaches everything. A refused call
// fails as the system call would, with errno EACCES.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

enum class PSFileUse {
    read,    // open for reading
    list,    // the names of a folder
    probe,   // whether it exists, its size, its time
    write,   // create or replace
    remove,  // delete or rename away
    cache,   // a file of the program's own cache folder, named by the program
};

// "invalidfileaccess" when the use of path lies outside the document's
// reach, else 0.
int32_t PS_FileGate(const std::string& path, PSFileUse use);

// The document's reach whether or not the interpreter is safe: for a name
// the document gave that the program looks at outside the interpreter (a
// special naming a figure or a header).
int32_t PS_DocumentFileGate(const std::string& path, PSFileUse use);
// Whether the document may read path and it is a regular file.
bool PS_DocumentFileReadable(const std::string& path);
// stat of a path within the document's reach, else -1 (EACCES).
int PS_DocumentStat(const std::string& path, struct stat* info);

// The whole file through the gate: false when refused or unreadable.
bool PS_GatedReadFile(const std::string& path, std::string* bytes, PSFileUse use = PSFileUse::read);
// The whole file within the document's reach, whether or not the
// interpreter is safe.
bool PS_DocumentReadFile(const std::string& path, std::string* bytes);

// A folder where the program keeps what it makes for documents (the
// rendered-image cache): the "cache" use reaches it and what lies
// directly in it.
void PS_FileGateAddCacheFolder(const std::string& folder);

FILE* PS_GatedFopen(const std::string& path, const char* mode, PSFileUse use);
int PS_GatedOpen(const std::string& path, int flags, PSFileUse use);
int PS_GatedStat(const std::string& path, struct stat* info, PSFileUse use = PSFileUse::probe);
DIR* PS_GatedOpendir(const std::string& path, PSFileUse use = PSFileUse::list);
int PS_GatedRemove(const std::string& path, PSFileUse use = PSFileUse::remove);
int PS_GatedRename(const std::string& from, const std::string& to, PSFileUse use = PSFileUse::remove);
int PS_GatedMkdir(const std::string& path, unsigned mode, PSFileUse use = PSFileUse::write);
