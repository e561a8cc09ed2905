/*
 * Reads a file in 64 KiB chunks through a handle that closes itself on every return path.
 */
#include "dvi/file_bytes.h"

#include <cstdio>
#include <memory>

bool Read_File_Bytes(const std::string& path, std::vector<uint8_t>* bytes, size_t max_bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Tested before the append, so the vector stays within the limit.
        if (bytes->size() + got > max_bytes)
            return false;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    return !std::ferror(file.get());
}
