/*
 * Finds, decodes and caches small bitmaps. ReadBMP looks in the cache first; on a miss it searches
 * for the file, checks the signature, puts a new slot at the front and lets decode fill it.
 * Header, palette and pixels must be read in that order, because nothing seeks in the stream.
 * Pixel later turns the raw rows into colours through a palette the caller supplies. The cache
 * owns the entries, so a pointer from ReadBMP holds only until a later load evicts its entry or
 * ClearBitmapCache runs.
 */
#include "apps/refkeep/widgets/bmp_reader.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <memory>

#include "apps/refkeep/report_message.h"
#include "lokadis/lokadis.h"

namespace {

// Larger faces than this are not button faces; refusing them keeps a
// hostile header from asking for gigabytes of pixels.
constexpr int32_t kMaxSide = 8192;

// Runs from most to least recently used. It holds pointers so that moving an entry to the front
// leaves its address unchanged for callers still using it.
std::deque<std::unique_ptr<BMPCacheEntry>>& cache()
{
    static std::deque<std::unique_ptr<BMPCacheEntry>> entries;
    return entries;
}

// Entries keep at most 31 characters of the name they were asked for.
bool same_name(const BMPCacheEntry& e, const char* name)
{
    return strncasecmp(e.name, name, sizeof e.name - 1) == 0 &&
           std::strlen(name) >= std::strlen(e.name);
}

// Lets unique_ptr close the stream on every return path of ReadBMP.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Rows are padded to a multiple of 4 bytes. A 24-bit row of 5 pixels has 120 bits; (120 + 31) / 32
// gives 4, times 4 is 16 bytes for 15 of data.
uint32_t row_bytes(const BitmapInfoHeader& h)
{
    return ((static_cast<uint32_t>(h.width) * h.bit_count + 31) / 32) * 4;
}

// Fills `h` from either header form and sets how many bytes a palette entry takes. Fields that the
// core form lacks keep their zeros, which decode takes as uncompressed, with image size and
// palette length to be worked out.
bool read_header(FILE* in, BitmapInfoHeader& h, int& palette_bytes)
{
    uint32_t size = 0;
    if (!ReadLE32(in, size)) return false;
    if (size == 12) {
        // The old core header: 16-bit sizes, 3-byte palette entries.
        uint16_t w, hgt, planes, bits;
        if (!ReadLE16(in, w) || !ReadLE16(in, hgt) || !ReadLE16(in, planes) || !ReadLE16(in, bits))
            return false;
        h.width = w;
        h.height = hgt;
        h.planes = planes;
        h.bit_count = bits;
        palette_bytes = 3;
        return true;
    }
    uint32_t w, hgt, compression, image_size, xr, yr, used, important;
    uint16_t planes, bits;
    if (!ReadLE32(in, w) || !ReadLE32(in, hgt) || !ReadLE16(in, planes) || !ReadLE16(in, bits) ||
        !ReadLE32(in, compression) || !ReadLE32(in, image_size) || !ReadLE32(in, xr) ||
        !ReadLE32(in, yr) || !ReadLE32(in, used) || !ReadLE32(in, important))
        return false;
    h.width = static_cast<int32_t>(w);
    h.height = static_cast<int32_t>(hgt);
    h.planes = planes;
    h.bit_count = bits;
    h.compression = compression;
    h.image_size = image_size;
    h.x_resolution = static_cast<int32_t>(xr);
    h.y_resolution = static_cast<int32_t>(yr);
    h.colours_used = used;
    h.colours_important = important;
    palette_bytes = 4;
    return true;
}

// Each failure gives 0, so the result is never negative and decode can cast it to size_t.
long bytes_left(FILE* in)
{
    struct stat st;
    if (fstat(fileno(in), &st) != 0) return 0;
    long at = std::ftell(in);
    return at < 0 || st.st_size < at ? 0 : static_cast<long>(st.st_size) - at;
}

// Reads everything after the file header into `entry`; false after a
// reported failure.
bool decode(FILE* in, const char* path, BMPCacheEntry& entry)
{
    BitmapInfoHeader& h = entry.header;
    int palette_bytes = 4;
    bool read_ok = read_header(in, h, palette_bytes);
    h.size = 40;
    int32_t height = h.height < 0 ? -h.height : h.height;
    // These limits keep the later arithmetic in range: at 8192 by 8192 and 24 bits a row takes
    // 24576 bytes and the image about 201 million, which fits uint32_t. 256 is the length of the
    // palette array.
    if (!read_ok || h.planes != 1 || h.width <= 0 || height == 0 || h.width > kMaxSide ||
        height > kMaxSide || h.colours_used > 256) {
        ReportMessage("Read BMP ERROR: Invalid BMP Attributes ", path);
        return false;
    }
    if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24) {
        ReportMessage("Read BMP ERROR: Unsupported Color Space ", path);
        return false;
    }
    if (h.compression != 0 && h.image_size == 0) {
        ReportMessage("Read BMP ERROR: Wrong BMP Size ", path);
        return false;
    }
    if (h.compression != 0) {
        // Run-length faces are not drawn; the kit's faces are plain.
        ReportMessage("Read BMP ERROR: Unsupported Color Space ", path);
        return false;
    }
    // The format allows an uncompressed bitmap to leave its size 0.
    if (h.image_size == 0) h.image_size = row_bytes(h) * static_cast<uint32_t>(height);

    entry.colour_count = static_cast<int>(h.colours_used);
    // A count of 0 stands for the full palette of the depth, such as 16 entries at 4 bits; a
    // 24-bit image then has none.
    if (entry.colour_count == 0 && h.bit_count != 24) entry.colour_count = 1 << h.bit_count;
    entry.key_index = 0;
    for (int i = 0; i < entry.colour_count; ++i) {
        uint8_t bgr[4] = {0, 0, 0, 0};
        if (std::fread(bgr, 1, static_cast<size_t>(palette_bytes), in) !=
            static_cast<size_t>(palette_bytes)) {
            ReportMessage("Read BMP ERROR: Invalid BMP Attributes ", path);
            return false;
        }
        entry.palette[i] = {bgr[0], bgr[1], bgr[2], palette_bytes == 4 ? bgr[3] : uint8_t{0}};
        // The loop goes on after a match, since the whole palette must be read to reach the
        // pixels; of duplicate colours the last index wins.
        if (bgr[2] == RedOf(entry.key_colour) && bgr[1] == GreenOf(entry.key_colour) &&
            bgr[0] == BlueOf(entry.key_colour))
            entry.key_index = i;
    }

    // Never more than the file holds, whatever the header claims.
    long left = bytes_left(in);
    size_t wanted = h.image_size;
    size_t available = static_cast<size_t>(left);
    entry.pixels.assign(wanted < available ? wanted : available, 0);
    size_t got = std::fread(entry.pixels.data(), 1, entry.pixels.size(), in);
    entry.pixels.resize(got);
    entry.has_pixels = true;
    // A short file still counts as loaded, with only a warning; `pixels` is cut to what was read
    // and Pixel copes with the gap.
    if (got < wanted) ReportMessage("Read BMP WARNING: File corrupt ", path);
    return true;
}

}  // namespace

bool ReadLE16(FILE* in, uint16_t& value)
{
    uint8_t b[2];
    if (std::fread(b, 1, 2, in) != 2) return false;
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadLE32(FILE* in, uint32_t& value)
{
    uint8_t b[4];
    if (std::fread(b, 1, 4, in) != 4) return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

PaletteEntry BMPCacheEntry::Pixel(int x, int y, const PaletteEntry* pal) const
{
    const BitmapInfoHeader& h = header;
    int32_t height = h.height < 0 ? -h.height : h.height;
    if (x < 0 || y < 0 || x >= h.width || y >= height) return pal[0];
    // Of 10 rows stored bottom-up, y = 0 reads stored row 9; with a negative height it reads row
    // 0.
    size_t row = static_cast<size_t>(h.height < 0 ? y : height - 1 - y);
    size_t offset = row * row_bytes(h);
    auto byte_at = [&](size_t i) -> int { return i < pixels.size() ? pixels[i] : -1; };
    switch (h.bit_count) {
    case 24: {
        size_t i = offset + static_cast<size_t>(x) * 3;
        // Blue, green and red lie at rising offsets, so if red is present the other two are as
        // well.
        int b = byte_at(i), g = byte_at(i + 1), r = byte_at(i + 2);
        if (r < 0) return pal[0];
        return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
    }
    case 8: {
        int v = byte_at(offset + static_cast<size_t>(x));
        return pal[v < 0 ? 0 : v];
    }
    case 4: {
        int v = byte_at(offset + static_cast<size_t>(x) / 2);
        if (v < 0) return pal[0];
        // The left pixel of a pair sits in the high four bits: x = 5 reads byte 2 of the row and
        // takes its low half.
        return pal[x % 2 ? v & 0x0F : v >> 4];
    }
    // Only 1 bit is left here, as decode refuses other depths. The leftmost pixel is the top bit:
    // x = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
    default: {
        int v = byte_at(offset + static_cast<size_t>(x) / 8);
        if (v < 0) return pal[0];
        return pal[(v >> (7 - x % 8)) & 1];
    }
    }
}

const BMPCacheEntry* ReadBMP(const char* name, ColourRef key)
{
    auto& entries = cache();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The key colour belongs to the match because key_index was worked out for it; one file
        // may therefore fill several slots.
        if (!same_name(**it, name) || (*it)->key_colour != key) continue;
        auto hit = std::move(*it);
        entries.erase(it);
        entries.push_front(std::move(hit));
        return entries.front()->has_pixels ? entries.front().get() : nullptr;
    }

    const char* found = LKDearch("Bitmap", name);
    if (!found) {
        ReportMessage("Read BMP ERROR: file not found ", name);
        return nullptr;
    }
    std::string path = found;
    std::unique_ptr<FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        ReportMessage("Read BMP ERROR: can't open file ", path.c_str());
        return nullptr;
    }
    // Reading all 14 bytes also moves the stream to the info header, where decode starts.
    uint8_t file_header[14];
    if (std::fread(file_header, 1, sizeof file_header, in.get()) != sizeof file_header ||
        file_header[0] != 'B' || file_header[1] != 'M') {
        ReportMessage("Read BMP ERROR: Invalid BMP Signature ", path.c_str());
        return nullptr;
    }

    // A full cache gives up its least recently used entry, pixels and all.
    if (static_cast<int>(entries.size()) >= kBitmapCacheSize) entries.pop_back();
    auto slot = std::make_unique<BMPCacheEntry>();
    std::strncpy(slot->name, name, sizeof slot->name - 1);
    slot->key_colour = key;
    // The slot goes in before decoding, so after a failure there the next call finds it and
    // returns NULL without reading or reporting again.
    entries.push_front(std::move(slot));
    BMPCacheEntry& entry = *entries.front();
    if (!decode(in.get(), path.c_str(), entry)) {
        entry.pixels.clear();
        entry.has_pixels = false;
        return nullptr;
    }
    return &entry;
}

void ClearBitmapCache() { cache().clear(); }

int BitmapCacheCount() { return static_cast<int>(cache().size()); }

bool BitmapCached(const char* name, ColourRef key)
{
    for (const auto& e : cache())
        if (same_name(*e, name) && e->key_colour == key) return true;
    return false;
}
