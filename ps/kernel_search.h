// Where the kernel finds its files and configuration: Lokadis by default
// (LKDearch, LKDValue; the kernel's own "VM" files also in the source
// tree's texmf/ when the installation has none). Tools and tests put their own lookups in front, so
// the core also runs from a plain folder and INI values of their own.
#pragma once

#include <cstdint>

// Finds a file of a search type ("VM") by name; none when there is none.
// The text stays valid until the next search.
using PSFileSearch = const char* (*)(const char* type, const char* name);
// A configuration value, or none when absent.
using PSConfigLookup = const char* (*)(const char* section, const char* key);

// Each installs a lookup (none: back to Lokadis) and returns the one
// installed before.
PSFileSearch PS_SetFileSearch(PSFileSearch search);
PSConfigLookup PS_SetConfigLookup(PSConfigLookup lookup);

const char* PS_searchfile(const char* type, const char* name);
const char* PS_configvalue(const char* section, const char* key);

// Runs a VM file (the compiled form) with a 16-byte key; with header the
// token-mode header is read first. Returns 0 or an error id. The VM file
// reader installs itself here; without one, VM files cannot be loaded.
using PSVMFileLoader = int32_t (*)(const char* path, const unsigned char key[16], int header);
void PS_SetVMFileLoader(PSVMFileLoader loader);
PSVMFileLoader PS_GetVMFileLoader();
