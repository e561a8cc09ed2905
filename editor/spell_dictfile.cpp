/*
 * Turns a word list into two files that the lookup uses together: a sorted word file and a
 * PostScript program holding the index into it. SpellDict_Write encodes the words, groups them by
 * byte length and joins the groups, noting where each ends, then prints offsets, samples and
 * character set into the program. sample_count chooses how many samples a group gets and
 * walk_samples places them; both depend on halving exactly as the lookup does, so neither can
 * change alone.
 */
#include "editor/spell_dictfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

// The lookup takes at most 127 codes, so a longer word could never be found.
constexpr size_t MAX_WORD = 127;
// The most bytes the last stage may read, line ends included: 32 records of 7-byte words, but only
// two of 127-byte words.
constexpr int DICT_BLOCK_BYTES = 256;

// UTF-8 to Latin-1; false when a character is above 255. Bytes that are
// not valid UTF-8 are taken as they are.
bool to_latin1(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out->push_back(static_cast<char>(b));
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < in.size() &&
                   (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) {
            // The low two bits of the lead byte become the top two of the result: C3 A9 gives C0 |
            // 29 = E9.
            out->push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F)));
            ++i;
        } else if (b >= 0xC4 && b < 0xF8) {
            return false;
        } else {
            // Reached by stray continuation bytes, C0, C1, F8 and above, and C2 or C3 with no
            // continuation byte after it.
            out->push_back(static_cast<char>(b));
        }
    }
    return true;
}

struct Group {
    std::vector<std::string> words;  // sorted
};

// Follows the lookup's paired bisection of samples and records: sample
// middle always stands for record file_middle. Fills the samples when
// asked and returns the largest run of records left for the final block.
int32_t walk_samples(const Group& g, int32_t low, int32_t high, int32_t file_low, int32_t file_high,
                     std::string* samples, size_t length) {
    // Both ranges leave out their ends, so the outer call starts from -1 and the count. Between
    // records 49 and 74, for example, 24 are left.
    if (high - low <= 1 || file_high - file_low <= 1) return file_high - file_low - 1;
    int32_t middle = low + (high - low) / 2;
    int32_t file_middle = file_low + (file_high - file_low) / 2;
    if (samples) samples->replace(static_cast<size_t>(middle) * length, length, g.words[static_cast<size_t>(file_middle)]);
    return std::max(walk_samples(g, low, middle, file_low, file_middle, samples, length),
                    walk_samples(g, middle, high, file_middle, file_high, samples, length));
}

// Samples enough that the last stage always reads one block.
int32_t sample_count(const Group& g, size_t length) {
    int32_t count = static_cast<int32_t>(g.words.size());
    int32_t record = static_cast<int32_t>(length) + 1;
    // h runs 1, 3, 7, 15, so that the range from -1 to h halves evenly down to single samples. For
    // 100 words of 7 bytes, one sample leaves a run of 50 records (400 bytes) and three leave 25
    // (200 bytes), so the answer is 3.
    for (int32_t h = 1;; h = h * 2 + 1) {
        if (walk_samples(g, -1, h, -1, count, nullptr, length) * record <= DICT_BLOCK_BYTES || h >= count) return h;
    }
}

void write_hex(std::FILE* f, const std::string& bytes) {
    std::fputc('<', f);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A line break inside a PostScript hex string is ignored; it only keeps lines to 72
        // digits.
        if (i && i % 36 == 0) std::fputc('\n', f);
        std::fprintf(f, "%02X", static_cast<unsigned char>(bytes[i]));
    }
    std::fputc('>', f);
}

}  // namespace

std::vector<std::string> SpellDict_ReadList(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts; start then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) words.push_back(line);
        start = end + 1;
    }
    return words;
}

bool SpellDict_Write(const std::vector<std::string>& words_utf8, const std::string& word_path,
                     const std::string& program_path, const SpellDictOptions& options,
                     SpellDictReport* report, std::string* error) {
    *report = SpellDictReport{};
    // The sets drop duplicates, which count neither as written nor as skipped, and give the byte
    // order that the bisection relies on.
    std::map<size_t, std::set<std::string>> by_length;
    std::string encoded;
    for (const std::string& w : words_utf8) {
        if (options.utf8) encoded = w;
        else if (!to_latin1(w, &encoded)) {
            ++report->skipped;
            continue;
        }
        // The limit is on encoded bytes: a word of 70 two-byte letters is 140 bytes as UTF-8 and
        // is left out, but fits as Latin-1.
        if (encoded.empty() || encoded.size() > MAX_WORD) {
            ++report->skipped;
            continue;
        }
        by_length[encoded.size()].insert(encoded);
    }
    size_t longest = by_length.empty() ? 0 : by_length.rbegin()->first;

    std::string words;
    // Entry n is the offset where the words of n bytes end, and so where the next length starts.
    // The words "I", "a" and "cat" give 0 4 4 8; a length without words repeats the offset before
    // it.
    std::vector<long> file_index(longest + 1, 0);
    std::vector<Group> groups(longest + 1);
    std::set<unsigned char> letters;
    long offset = 0;
    for (size_t length = 1; length <= longest; ++length) {
        auto found = by_length.find(length);
        if (found != by_length.end()) {
            for (const std::string& w : found->second) {
                words += w;
                words += '\n';
                offset += static_cast<long>(w.size()) + 1;
                groups[length].words.push_back(w);
                for (unsigned char c : w) letters.insert(c);
                ++report->words;
            }
        }
        file_index[length] = offset;
    }
    // This comes before the program is built, so a false return can still mean that the word file
    // was replaced.
    if (!pellix::platform::durable_write_file(word_path, words, pellix::platform::target_file_mode(word_path),
                                              ".spelldict-")) {
        *error = "cannot write " + word_path + ": " + pellix::platform::failure_cause(errno);
        return false;
    }

    // The program is printed into memory and written whole.
    char* program = nullptr;
    size_t program_size = 0;
    // The stream owns the growing buffer; program and program_size can be relied on only after the
    // stream is flushed or closed.
    std::FILE* f = open_memstream(&program, &program_size);
    if (!f) {
        *error = "cannot write " + program_path + ": " + pellix::platform::failure_cause(errno);
        return false;
    }
    std::fprintf(f, "%%!PS\n%% Spelling dictionary of %zu words%s%s, sorted by length and bytes.\n", report->words,
                 options.source.empty() ? "" : " from ", options.source.c_str());
    std::fprintf(f, "%% Run with the opened word file on the operand stack; leaves the dictionary.\n");
    // Eight slots are enough for the seven keys at most that are defined below.
    std::fprintf(f, "8 dict begin\n/DictFile exch def\n/WordGap 1 def\n/FileIndex [");
    for (size_t i = 0; i <= longest; ++i) std::fprintf(f, "%s%ld", i % 10 == 0 ? "\n" : " ", file_index[i]);
    std::fprintf(f, "\n] def\n/WordIndex [\n()\n");
    for (size_t length = 1; length <= longest; ++length) {
        const Group& g = groups[length];
        // An empty length still gets an entry, since WordIndex is indexed by word length.
        if (g.words.empty()) {
            std::fprintf(f, "()\n");
            continue;
        }
        int32_t h = sample_count(g, length);
        if (!options.fill_index) {
            // A new PostScript string is all zeros and has the size of the filled one: 3 samples
            // of 7 bytes give "21 string".
            std::fprintf(f, "%d string\n", static_cast<int>(h * static_cast<int32_t>(length)));
            continue;
        }
        std::string samples(static_cast<size_t>(h) * length, '\0');
        walk_samples(g, -1, h, -1, static_cast<int32_t>(g.words.size()), &samples, length);
        write_hex(f, samples);
        std::fputc('\n', f);
    }
    std::fprintf(f, "] def\n");
    if (options.utf8) {
        // One bit for each code below 65536. Code 233 sets bit 1 of byte 29.
        std::string bits(8192, '\0');
        // The letters are the code points the words are made of.
        for (const Group& g : groups)
            for (const std::string& w : g.words)
                for (size_t i = 0; i < w.size();) {
                    unsigned char b = static_cast<unsigned char>(w[i]);
                    unsigned code = b;
                    size_t n = b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                    if (n > 1 && i + n <= w.size()) {
                        code = b & (n == 2 ? 0x1F : 0x0F);
                        for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(w[i + k]) & 0x3F);
                    } else {
                        // A lead byte cut off by the end of the word stands for its own value, and
                        // only that byte is passed over.
                        n = 1;
                    }
                    if (code < 65536) bits[code >> 3] = static_cast<char>(bits[code >> 3] | (1 << (code & 7)));
                    i += n;
                }
        std::fprintf(f, "/CharSet {\n");
        write_hex(f, bits);
        std::fprintf(f, "\n} def\n");
    } else {
        // Here CharSet has one byte for each character, 0 or 1, not one bit as in the UTF-8 form.
        std::string identity(256, '\0'), marks(256, '\0');
        for (int c = 0; c < 256; ++c) identity[static_cast<size_t>(c)] = static_cast<char>(c);
        for (unsigned char c : letters) marks[c] = 1;
        std::fprintf(f, "/Translate ");
        write_hex(f, identity);
        std::fprintf(f, " def\n/CharSet ");
        write_hex(f, marks);
        std::fprintf(f, " def\n");
    }
    // Spell_RunInDictionary executes this key with the dictionary begun and the word on the stack.
    std::fprintf(f, "/LookupWord { RadEruDIC.LookupWord } def\ncurrentdict end\n");
    // Closing comes first because it completes the buffer that the second call reads; a failed
    // close skips the write.
    bool ok = std::fclose(f) == 0 &&
              pellix::platform::durable_write_file(program_path, std::string_view(program, program_size),
                                                   pellix::platform::target_file_mode(program_path), ".spelldict-");
    // Kept before free, which may change errno.
    const int cause = errno;
    std::free(program);
    if (!ok) *error = "cannot write " + program_path + ": " + pellix::platform::failure_cause(cause);
    return ok;
}
