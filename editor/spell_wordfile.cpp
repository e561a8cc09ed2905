#include "editor/spell_wordfile.h"

#include <cstdio>
#include <cstring>

#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/stream.h"

namespace {

// The last stage reads at most this much in one block.
constexpr int READ_BLOCK_BYTES = 256;

struct WordGroup {
    PSStream* file;
    int32_t start;   // offset of the first record
    int32_t count;   // records in the group
    int32_t record;  // bytes per record: word and gap
    int length;      // bytes per word
};

const PSObject* entry(PSDict* dict, const char* key) { return PS_lookup(dict, PS_intern(key, 0)); }

// Reads the word of record index into out; false when the file fails.
bool read_record(const WordGroup& g, int32_t index, unsigned char* out) {
    if (!PS_setfileposition(g.file, g.start + index * g.record)) return false;
    return PS_read(g.file, reinterpret_cast<char*>(out), g.length) == g.length;
}

int compare(const unsigned char* a, const unsigned char* b, int n) { return std::memcmp(a, b, static_cast<size_t>(n)); }

// Bisection of the records strictly between low and high, one probe each.
int bisect_file(const WordGroup& g, const unsigned char* word, int32_t low, int32_t high) {
    unsigned char probe[256];
    while (high - low > 1) {
        int32_t middle = low + (high - low) / 2;
        if (!read_record(g, middle, probe)) return 0;
        int order = compare(word, probe, g.length);
        if (order == 0) return 1;
        if (order < 0) high = middle;
        else low = middle;
    }
    return 0;
}

// The records strictly between low and high, read in one block and
// bisected in memory.
int bisect_block(const WordGroup& g, const unsigned char* word, int32_t low, int32_t high) {
    unsigned char block[READ_BLOCK_BYTES + 256];
    int32_t first = low + 1;
    int32_t bytes = (high - first) * g.record;
    if (bytes <= 0) return 0;
    if (!PS_setfileposition(g.file, g.start + first * g.record)) return 0;
    int32_t got = PS_read(g.file, reinterpret_cast<char*>(block), bytes);
    // The group's last record may lack its gap at the end of the file.
    int32_t records = (got + g.record - g.length) / g.record;
    int32_t lo = -1, hi = records;
    while (hi - lo > 1) {
        int32_t middle = lo + (hi - lo) / 2;
        int order = compare(word, block + middle * g.record, g.length);
        if (order == 0) return 1;
        if (order < 0) hi = middle;
        else lo = middle;
    }
    return 0;
}

// Bisects the samples and the records in step. Each sample index is
// reached along one path only, so it always stands for the same record
// and may be filled from the file the first time it is met.
int bisect_samples(const WordGroup& g, const unsigned char* word, unsigned char* samples, int32_t count) {
    int32_t low = -1, high = count;
    int32_t file_low = -1, file_high = g.count;
    while (high - low > 1 && file_high - file_low > 1) {
        int32_t middle = low + (high - low) / 2;
        int32_t file_middle = file_low + (file_high - file_low) / 2;
        unsigned char* sample = samples + middle * g.length;
        if (sample[0] == 0 && !read_record(g, file_middle, sample)) {
            sample[0] = 0;
            return 0;
        }
        int order = compare(word, sample, g.length);
        if (order == 0) return 1;
        if (order < 0) {
            high = middle;
            file_high = file_middle;
        } else {
            low = middle;
            file_low = file_middle;
        }
    }
    int64_t left = static_cast<int64_t>(file_high - file_low - 1) * g.record;
    if (left <= READ_BLOCK_BYTES) return bisect_block(g, word, file_low, file_high);
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d", file_high - file_low, g.record);
    PS_Message("WARNING: Too long buffer ", text);
    return bisect_file(g, word, file_low, file_high);
}

bool integer_at(const PSObject& array, int index, int32_t* value) {
    const PSObject& o = array.value.array[index];
    if (PS_typeof(o) != PS_INTEGER) return false;
    *value = o.value.integer;
    return true;
}

}  // namespace

int WordFile_Lookup(const unsigned char* word, int length) {
    if (PS_dictcount <= 0) return 0;
    PSDict* dict = PS_dictstack[PS_dictcount - 1];
    WordGroup g{};
    g.length = length;
    int32_t gap = 1;
    const PSObject* gap_entry = entry(dict, "WordGap");
    if (gap_entry && PS_typeof(*gap_entry) == PS_INTEGER && gap_entry->value.integer >= 0) {
        gap = gap_entry->value.integer;
    } else {
        PS_Message("WARNING: missing or invalid type of WordGap, assume = 1", nullptr);
    }

    const PSObject* file = entry(dict, "DictFile");
    if (!file || PS_typeof(*file) != PS_FILE || PS_streamof(*file, &g.file) != 0) {
        PS_Message("WARNING: missing or invalid type of DictFile, skip dictionary", nullptr);
        return 0;
    }
    const PSObject* index = entry(dict, "FileIndex");
    if (!index || !PS_is_arraylike(*index)) {
        PS_Message("WARNING: missing or invalid type of FileIndex, skip dictionary", nullptr);
        return 0;
    }
    if (length < 1 || length > 255 || static_cast<uint32_t>(length) >= index->length) return 0;
    int32_t end;
    if (!integer_at(*index, length - 1, &g.start) || !integer_at(*index, length, &end)) {
        PS_Message("WARNING: invalid type of entries in FileIndex, skip dictionary", nullptr);
        return 0;
    }
    // A group must hold a whole record; this also keeps a huge WordGap
    // from overflowing the offsets.
    int64_t record = static_cast<int64_t>(length) + gap;
    if (g.start < 0 || end <= g.start || record > end - g.start) return 0;
    g.record = static_cast<int32_t>(record);
    g.count = (end - g.start) / g.record;

    const PSObject* samples = entry(dict, "WordIndex");
    if (samples && PS_is_arraylike(*samples) && samples->length > static_cast<uint32_t>(length)) {
        PSObject& s = samples->value.array[length];
        if (PS_typeof(s) == PS_STRING && s.length / static_cast<uint32_t>(length) > 0)
            return bisect_samples(g, word, reinterpret_cast<unsigned char*>(s.value.string),
                                  static_cast<int32_t>(s.length / static_cast<uint32_t>(length)));
    }
    PS_Message("WARNING: WordIndex is absent, use simple method", nullptr);
    return bisect_file(g, word, -1, g.count);
}
