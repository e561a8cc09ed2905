/*
 * Stores cache pictures as uncompressed 24-bit BMP files with a caller-supplied block of extra
 * bytes between the headers and the pixels. Writing builds the headers in memory, then puts out
 * headers, extra bytes and pixels in that order. Both readers fetch the headers in two steps and
 * share one check of them, which yields the offset of the pixels. From there one seeks past the
 * extra block to the pixels, while the other reads on and decodes an index entry from that block.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/cache/cache_bitmap.h"
#include "graphics/cache/cache_entry.h"
#include "graphics/cache/little_endian.h"
#include "ps/file_gate.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void encode_headers(const CacheBitmap& bitmap, std::size_t extra_length, uint8_t* out) {
    const uint32_t pixel_bytes = static_cast<uint32_t>(CacheBitmap::row_bytes(bitmap.width)) * bitmap.height;
    const uint32_t offset = static_cast<uint32_t>(BMP_HEADERS + extra_length);
    // Fields not set below stay zero, among them the compression word at info + 16, which
    // checked_bits_offset requires to be 0.
    std::memset(out, 0, BMP_HEADERS);
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out + 2, offset + pixel_bytes);
    put_u32(out + 10, offset);
    uint8_t* info = out + 14;
    put_u32(info, 40);
    put_u32(info + 4, static_cast<uint32_t>(bitmap.width));
    put_u32(info + 8, static_cast<uint32_t>(bitmap.height));  // positive: bottom-up
    put_u16(info + 12, 1);
    put_u16(info + 14, 24);
    put_u32(info + 20, pixel_bytes);
}

// The file header and BITMAPINFO as both readers check them: "BM", a bits
// offset past the headers, a 40-byte info header for 24-bit pixels of a
// sane size. Returns the bits offset, 0 for a wrong format.
uint32_t checked_bits_offset(const uint8_t* headers, int* width, int* height) {
    if (headers[0] != 'B' || headers[1] != 'M') return 0;
    const uint32_t offset = get_u32(headers + 10);
    const uint8_t* info = headers + 14;
    // Read as signed, so a top-down BMP with its negative height is turned away below: 0xFFFFFFFF
    // becomes -1.
    const int32_t w = static_cast<int32_t>(get_u32(info + 4));
    const int32_t h = static_cast<int32_t>(get_u32(info + 8));
    // An offset inside the headers is refused, which also leaves 0 free to mean failure in the
    // return value.
    if (offset < BMP_HEADERS || get_u32(info) != 40 || get_u16(info + 14) != 24 || get_u32(info + 16) != 0)
        return 0;
    // Bounding both sides here limits the buffer CacheFile_ReadPixels allocates from them.
    if (w <= 0 || h <= 0 || w > CACHE_MAX_SIDE || h > CACHE_MAX_SIDE) return 0;
    *width = w;
    *height = h;
    return offset;
}

}  // namespace

// *created tells a failed open from a later failure. Opening with "wb" empties an existing file,
// so after a failed write the earlier picture is gone too. extra may be null when extra_length is
// 0.
bool CacheFile_Write(const std::string& path, const uint8_t* extra, std::size_t extra_length,
                     const CacheBitmap& bitmap, bool* created) {
    *created = false;
    File file(PS_GatedFopen(path, "wb", PSFileUse::cache));
    if (!file) return false;
    *created = true;
    uint8_t headers[BMP_HEADERS];
    encode_headers(bitmap, extra_length, headers);
    const bool written = std::fwrite(headers, 1, sizeof headers, file.get()) == sizeof headers &&
                         (extra_length == 0 || std::fwrite(extra, 1, extra_length, file.get()) == extra_length) &&
                         std::fwrite(bitmap.bits.data(), 1, bitmap.bits.size(), file.get()) == bitmap.bits.size();
    // release() gives up ownership so the file is not closed twice. The result counts because
    // buffered bytes may reach the disk only at the close, where a full disk then shows up.
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed) return true;
    // A partly written picture is removed, once closed, so that no reader meets it.
    PS_GatedRemove(path, PSFileUse::cache);
    return false;
}

const char* PixelReadResult_Text(PixelReadResult result) {
    switch (result) {
    case PixelReadResult::ok: return "";
    case PixelReadResult::cannot_open: return "Can't open Image Cache file";
    case PixelReadResult::no_file_header: return "No read BITMAPFILEHEADER";
    case PixelReadResult::invalid_format: return "Invalid cache format";
    case PixelReadResult::no_info: return "No read BITMAPINFO";
    case PixelReadResult::no_memory: return "Can't allocate DIB";
    case PixelReadResult::no_bits: return "Can't read Cache bits";
    }
    return "";
}

// The bitmap is usable only after ok: a failed pixel read has already replaced its bits, while
// width and height keep their former values.
PixelReadResult CacheFile_ReadPixels(const std::string& path, CacheBitmap* bitmap) {
    File file(PS_GatedFopen(path, "rb", PSFileUse::cache));
    if (!file) return PixelReadResult::cannot_open;
    uint8_t headers[BMP_HEADERS];
    // The 14-byte file header is read apart from the 44 bytes of BITMAPINFO so that each failure
    // has its own result.
    if (std::fread(headers, 1, 14, file.get()) != 14) return PixelReadResult::no_file_header;
    if (headers[0] != 'B' || headers[1] != 'M') return PixelReadResult::invalid_format;
    if (std::fread(headers + 14, 1, 44, file.get()) != 44) return PixelReadResult::no_info;
    int width = 0, height = 0;
    const uint32_t offset = checked_bits_offset(headers, &width, &height);
    if (offset == 0) return PixelReadResult::invalid_format;
    const std::size_t bytes = static_cast<std::size_t>(CacheBitmap::row_bytes(width)) * height;
    try {
        bitmap->bits.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return PixelReadResult::no_memory;
    }
    // Seeking to the stored offset skips the extra block without knowing its length or content.
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bitmap->bits.data(), 1, bytes, file.get()) != bytes)
        return PixelReadResult::no_bits;
    bitmap->width = width;
    bitmap->height = height;
    return PixelReadResult::ok;
}

// Returns null on success, otherwise a text for the report. *cannot_open lets the caller word an
// open failure differently from bad content.
const char* CacheFile_ReadEntry(const std::string& path, CacheEntry* entry, bool* cannot_open) {
    *cannot_open = false;
    File file(PS_GatedFopen(path, "rb", PSFileUse::cache));
    if (!file) {
        *cannot_open = true;
        return "Can't open";
    }
    uint8_t headers[BMP_HEADERS];
    if (std::fread(headers, 1, 14, file.get()) != 14) return "Can't read BITMAPFILEHEADER";
    if (headers[0] != 'B' || headers[1] != 'M') return "Invalid Image Cache File format";
    if (std::fread(headers + 14, 1, 44, file.get()) != 44) return "Can't read BITMAPINFON";
    int width = 0, height = 0;
    const uint32_t offset = checked_bits_offset(headers, &width, &height);
    if (offset == 0) return "Invalid Image Cache File format";
    // The stream now stands just past the headers, where the entry begins with its own length.
    // That length includes these two bytes: for 40, another 38 are read below.
    uint8_t length_bytes[2];
    if (std::fread(length_bytes, 1, 2, file.get()) != 2) return "Can't read Image Cache Index Entry Length";
    const uint16_t length = get_u16(length_bytes);
    // The entry must end where the pixels begin or earlier. With length 100, an offset of
    // BMP_HEADERS + 100 passes and one less fails.
    if (BMP_HEADERS + length > offset) return "Missed Image Cache Index Entry";
    // At least two bytes, so the copy of the length fits even when it says 0 or 1. Such lengths
    // are refused below before length - 2u could wrap round.
    std::vector<uint8_t> bytes(length < 2 ? 2 : length);
    std::memcpy(bytes.data(), length_bytes, 2);
    if (length < 2 || std::fread(bytes.data() + 2, 1, length - 2u, file.get()) != length - 2u)
        return "Can't read Image Cache Index Entry";
    std::size_t decoded = 0;
    if (!CacheEntry_Decode(bytes.data(), bytes.size(), entry, &decoded)) return "Can't read Image Cache Index Entry";
    // The size is stored twice, in the headers and in the entry, and the two must agree.
    if (entry->width != static_cast<uint32_t>(width) || entry->height != static_cast<uint32_t>(height))
        return "Invalid Image Cache File format";
    return nullptr;
}
