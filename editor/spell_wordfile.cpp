#include "editor/spell_wordfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/stream.h"

namespace {

// The last stage reads at most this much in one block.
constexpr int READ_BLOCK_BYTES = 256;
// Word files up to this size are read whole into memory.
constexpr size_t MAX_KEPT_FILE_BYTES = 32u << 20;

// The bytes of the word file looked up in last, read whole on its first
// lookup: each probe read through the file costs a seek and a read of the
// system (some forty lookups for the words of a page not shown before).
// Known by its stream slot, the slot's hand-out and the file's name.
struct KeptWordFile {
    const PSStream* stream = nullptr;
    int16_t generation = 0;
    std::string name;
    bool whole = false;  // false: too large, open for writing or unreadable
    std::string bytes;
};
KeptWordFile kept_file;

const std::string* whole_file(PSStream* file) {
    const char* name = file->name ? file->name : "";
    if (kept_file.stream == file && kept_file.generation == file->generation && kept_file.name == name)
        return kept_file.whole ? &kept_file.bytes : nullptr;
    kept_file = KeptWordFile{file, file->generation, name, false, {}};
    // A file open for writing may change under the lookups.
    if (!(file->flags & PS_STREAM_NOWRITE) || !PS_setfileposition(file, 0)) return nullptr;
    char chunk[65536];
    for (int got; (got = PS_read(file, chunk, static_cast<int>(sizeof chunk))) > 0;) {
        kept_file.bytes.append(chunk, static_cast<size_t>(got));
        if (kept_file.bytes.size() > MAX_KEPT_FILE_BYTES) {
            kept_file.bytes = std::string();
            return nullptr;
        }
    }
    kept_file.whole = true;
    return &kept_file.bytes;
}

struct WordGroup {
    PSStream* file;
    const std::string* bytes;  // the whole file, or none: read through the stream
    int32_t start;   // offset of the first record
    int32_t count;   // records in the group
    int32_t record;  // bytes per record: word and gap
    int length;      // bytes per word
};

const PSObject* entry(PSDict* dict, const char* key) { return PS_lookup(dict, PS_intern(key, 0)); }

// Up to n bytes of the file from offset into out: how many there were.
int32_t read_at(const WordGroup& g, int64_t offset, unsigned char* out, int32_t n) {
    if (g.bytes) {
        const int64_t size = static_cast<int64_t>(g.bytes->size());
        if (offset < 0 || offset >= size || n <= 0) return 0;
        const int32_t got = static_cast<int32_t>(std::min<int64_t>(n, size - offset));
        std::memcpy(out, g.bytes->data() + offset, static_cast<size_t>(got));
        return got;
    }
    if (offset < 0 || offset > INT32_MAX || !PS_setfileposition(g.file, static_cast<int32_t>(offset))) return -1;
    return PS_read(g.file, reinterpret_cast<char*>(out), n);
}

// Reads the word of record index into out; false when the file fails.
bool read_record(const WordGroup& g, int32_t index, unsigned char* out) {
    return read_at(g, g.start + static_cast<int64_t>(index) * g.record, out, g.length) == g.length;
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
    int32_t got = read_at(g, g.start + static_cast<int64_t>(first) * g.record, block, bytes);
    if (got < 0) return 0;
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
    g.bytes = whole_file(g.file);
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
