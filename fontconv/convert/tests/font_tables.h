// A converted font read back table by table, for checking fields.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fontconv/truetype/ttf_font.h"

namespace converttest {

class FontTables {
public:
    explicit FontTables(const std::string& path);
    ~FontTables();
    FontTables(const FontTables&) = delete;
    FontTables& operator=(const FontTables&) = delete;

    bool ok() const { return font_ != nullptr; }
    uint32_t version() const { return version_; }
    bool has(const char* tag) const;
    uint32_t u16(const char* tag, uint32_t at) const;  // 0 outside the table
    uint32_t u32(const char* tag, uint32_t at) const;
    // cmap code -> glyph, from the Windows subtable.
    std::map<uint32_t, uint32_t> cmap() const;
    // The glyph names of a version 2.0 post table.
    std::vector<std::string> postNames() const;
    // The string of the first name record with the platform and ID, bytes
    // as stored.
    std::string name(uint32_t platform, uint32_t nameID) const;

private:
    const TTFTable* table(const char* tag) const;
    std::string path_;
    TTFFont* font_ = nullptr;
    uint32_t version_ = 0;
};

}  // namespace converttest
