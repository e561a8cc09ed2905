/*
 * Loads a font file into memory and reads big-endian values from it through a moving position.
 * Seeks and reads keep the position within the buffer; going past the end sets eof instead of
 * failing at once. The flag stays set until the source is opened again, so callers can read a
 * group of fields and test it afterwards.
 */
#include "fontconv/truetype/ttf_source.h"

#include <cstdio>
#include <cstring>

#include "ps/file_gate.h"
#include "ps/message.h"

bool TTF_OpenSource(const char* path, TTFSource* source) {
    source->path = path;
    source->bytes.clear();
    source->pos = 0;
    source->eof = false;
    // Paths from configuration and scripts may still use '\'.
    std::string native = path;
    // Only the copy used for opening is changed; source->path keeps the caller's spelling.
    for (char& c : native)
        if (c == '\\') c = '/';
    FILE* file = PS_GatedFopen(native, "rb", PSFileUse::read);
    if (!file) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) source->bytes.insert(source->bytes.end(), buffer, buffer + n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void TTF_Seek(TTFSource* source, size_t offset) {
    // An offset equal to the size is valid, so seeking to a table's end works as a bounds check.
    if (offset > source->bytes.size()) {
        source->eof = true;
        source->pos = source->bytes.size();
    } else {
        source->pos = offset;
    }
}

uint32_t TTF_ReadByte(TTFSource* source) {
    if (source->pos >= source->bytes.size()) {
        source->eof = true;
        return 0;
    }
    return source->bytes[source->pos++];
}

uint32_t TTF_ReadUShort(TTFSource* source) {
    // The high byte is read in its own statement because C++ does not fix the order of two calls
    // joined by |.
    uint32_t high = TTF_ReadByte(source);
    return (high << 8) | TTF_ReadByte(source);
}

// The cast to 16 bits restores the sign: 0xFFFE becomes -2.
int32_t TTF_ReadShort(TTFSource* source) { return int16_t(TTF_ReadUShort(source)); }

uint32_t TTF_ReadULong(TTFSource* source) {
    uint32_t high = TTF_ReadUShort(source);
    return (high << 16) | TTF_ReadUShort(source);
}

bool TTF_ReadBytes(TTFSource* source, uint8_t* out, size_t count) {
    // The position never exceeds the size, so the subtraction cannot wrap. A request that does not
    // fit copies nothing.
    if (count > source->bytes.size() - source->pos) {
        source->eof = true;
        source->pos = source->bytes.size();
        return false;
    }
    std::memcpy(out, source->bytes.data() + source->pos, count);
    source->pos += count;
    return true;
}

bool TTF_CheckEOF(const TTFSource* source) {
    if (!source->eof) return false;
    PS_Message("TTF-Load-ERROR: ", "Unexpected EOF");
    return true;
}

// Returns a pointer into path, valid only as long as path is; a trailing separator gives an empty
// name.
const char* TTF_BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}
