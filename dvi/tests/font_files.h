// Small TFM and VF files written for one purpose each, and a font lookup
// over a folder of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "peer_support.h"

struct FontFileBytes {
    std::vector<unsigned char> bytes;
    void put(uint32_t value, int n)
    {
        for (int shift = 8 * (n - 1); shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
};

constexpr int32_t TEN_POINTS_FIX = 10 << 20;
// A fix_word width of half the design size: 5 pt in a 10 pt font.
constexpr int32_t HALF_WIDTH_FIX = 1 << 19;

// A TFM file with characters bc..ec; widths[i] is the fix_word width of
// character bc + i (0: the character has no width entry other than 0).
inline std::vector<unsigned char> Make_TFM(int bc, const std::vector<int32_t>& widths,
                                           uint32_t checksum = 0xABCD1234)
{
    int ec = bc + static_cast<int>(widths.size()) - 1;
    // Width table: entry 0 is zero, then one entry per character.
    int nw = 1 + static_cast<int>(widths.size());
    int lh = 2, nh = 1, nd = 1, ni = 1;
    int lf = 6 + lh + (ec - bc + 1) + nw + nh + nd + ni;
    FontFileBytes f;
    for (int v : {lf, lh, bc, ec, nw, nh, nd, ni, 0, 0, 0, 0})
        f.put(static_cast<uint32_t>(v), 2);
    f.put(checksum, 4);
    f.put(TEN_POINTS_FIX, 4);
    for (size_t i = 0; i < widths.size(); ++i) {
        f.put(static_cast<uint32_t>(i + 1), 1);
        f.put(0, 3);
    }
    f.put(0, 4);
    for (int32_t w : widths)
        f.put(static_cast<uint32_t>(w), 4);
    f.put(0, 4);  // height 0
    f.put(0, 4);  // depth 0
    f.put(0, 4);  // italic 0
    return f.bytes;
}

struct VFPacket {
    uint32_t code;
    int32_t tfm_width;
    std::vector<unsigned char> commands;
    bool long_form = false;
};

inline std::vector<unsigned char> Make_VF(const std::vector<std::pair<int, std::string>>& fonts,
                                          const std::vector<VFPacket>& packets)
{
    FontFileBytes f;
    f.put(247, 1);
    f.put(202, 1);
    f.put(0, 1);
    f.put(0x11223344, 4);
    f.put(TEN_POINTS_FIX, 4);
    for (const auto& [number, name] : fonts) {
        f.put(243, 1);
        f.put(static_cast<uint32_t>(number), 1);
        f.put(0, 4);
        f.put(1 << 20, 4);  // at size 1.0
        f.put(TEN_POINTS_FIX, 4);
        f.put(0, 1);
        f.put(static_cast<uint32_t>(name.size()), 1);
        f.bytes.insert(f.bytes.end(), name.begin(), name.end());
    }
    for (const VFPacket& p : packets) {
        bool long_form = p.long_form || p.code > 255 || p.commands.size() > 241 || p.tfm_width < 0 ||
                         p.tfm_width >= (1 << 24);
        if (long_form) {
            f.put(242, 1);
            f.put(static_cast<uint32_t>(p.commands.size()), 4);
            f.put(p.code, 4);
            f.put(static_cast<uint32_t>(p.tfm_width), 4);
        } else {
            f.put(static_cast<uint32_t>(p.commands.size()), 1);
            f.put(p.code, 1);
            f.put(static_cast<uint32_t>(p.tfm_width), 3);
        }
        f.bytes.insert(f.bytes.end(), p.commands.begin(), p.commands.end());
    }
    f.put(248, 1);
    while (f.bytes.size() % 4)
        f.put(248, 1);
    return f.bytes;
}

// Font files of one folder, found by "<name>.<kind>".
class FontFolder {
public:
    TempFolder folder;
    void add(const std::string& file_name, const std::vector<unsigned char>& bytes)
    {
        Write_Bytes(folder.file(file_name), bytes);
        files[file_name] = folder.file(file_name);
    }
    static std::string locate(const char* kind, const std::string& name, void* self)
    {
        auto& files = static_cast<FontFolder*>(self)->files;
        auto it = files.find(name + "." + kind);
        return it == files.end() ? std::string() : it->second;
    }
    std::map<std::string, std::string> files;
};
