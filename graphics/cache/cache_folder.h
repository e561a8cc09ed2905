// The folder of the shared cache's BMP files "image<n>.bmp".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/cache/cache_entry.h"

// The folder from the configuration variable $Imagecache, created when
// missing. False after reporting why there is none.
bool CacheFolder_Locate(std::string* folder);

// The entries of the pictures found in the folder, most recent file first,
// as many as fit in capacity index bytes. Files that are not sound
// pictures of the cache are reported and left out.
std::vector<CacheEntry> CacheFolder_Scan(const std::string& folder, uint32_t capacity);

std::string CacheFolder_File(const std::string& folder, uint16_t number);
