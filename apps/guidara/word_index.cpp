/*
 * Reads the word index, a binary file that leads from a word to the documents and pages where it
 * occurs. OpenWordIndex loads the two offset tables into memory; the words, labels and postings
 * stay on disk and are read when asked for. A search goes from WordIndex_Lookup, which gives a
 * posting's offset, to WordIndex_ListPostings, which turns that posting into destination lines.
 * Numbers in the file are big-endian.
 */
#include "apps/guidara/word_index.h"

#include "apps/guidara/report.h"
#include "apps/guidara/text_compare.h"
#include "lokadis/lokadis.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guidara {
namespace {

// Reads exactly size bytes at offset; false at the end of the file or on
// an error, so a damaged offset reads as "nothing there".
bool read_at(const WordIndex& index, uint64_t offset, void* out, std::size_t size) {
    // The size is compared with what is left after offset, not added to it, so a huge offset
    // cannot wrap round and pass.
    if (offset > index.file_size || size > index.file_size - offset)
        return false;
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        // pread leaves the descriptor's position alone and may return fewer bytes than asked,
        // hence the loop.
        ssize_t got = pread(index.fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

uint32_t be16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t be24(const unsigned char* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }

// Offsets into the file must rise and stay inside it: a lookup or a read
// of the word area trusts them.
bool offsets_sound(const std::vector<uint32_t>& offsets, uint64_t file_size) {
    // Equal neighbours are allowed and stand for an empty section or label. A falling pair would
    // make the unsigned difference between them enormous.
    for (std::size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] > file_size || (i > 0 && offsets[i] < offsets[i - 1]))
            return false;
    return true;
}

// Reads the head and both tables. After "WX" come the shortest and longest word length as one byte
// each, then the section offsets, a two-byte label count and the three-byte label offsets. On
// failure the tables may be half filled; OpenWordIndex then clears them.
bool read_tables(WordIndex& index) {
    unsigned char head[4];
    if (!read_at(index, 0, head, sizeof head) || head[0] != 'W' || head[1] != 'X') {
        ReportMessage("ERROR: Invalid signature of Word Index file ", index.path.c_str());
        return false;
    }
    index.shortest = head[2];
    index.longest = head[3];
    bool sound = index.shortest <= index.longest;
    uint64_t at = 4;
    if (sound) {
        // One offset per word length and one more for the end of the last section: lengths 2 to 10
        // need 10 offsets, 40 bytes, which puts the label count at byte 44.
        std::size_t count = static_cast<std::size_t>(index.longest - index.shortest + 2);
        std::vector<unsigned char> raw(4 * count);
        sound = read_at(index, at, raw.data(), raw.size());
        for (std::size_t k = 0; sound && k < count; ++k)
            index.sections.push_back(be32(&raw[4 * k]));
        at += raw.size();
    }
    unsigned char n[2];
    if (sound && (sound = read_at(index, at, n, 2))) {
        index.label_count = static_cast<int>(be16(n));
        // Here too one extra offset marks the end of the last label.
        std::vector<unsigned char> raw(3 * (static_cast<std::size_t>(index.label_count) + 1));
        sound = read_at(index, at + 2, raw.data(), raw.size());
        for (std::size_t i = 0; sound && i * 3 < raw.size(); ++i)
            index.labels.push_back(be24(&raw[3 * i]));
    }
    sound = sound && offsets_sound(index.sections, index.file_size) && offsets_sound(index.labels, index.file_size);
    if (!sound)
        ReportMessage("ERROR: Damaged tables in Word Index file ", index.path.c_str());
    return sound;
}

}  // namespace

std::string WordIndexMissingText() {
    const char* local = LKDVar("TEXMFLOCAL");
    std::string doc = std::string(local && *local ? local : "/usr/local/share/texmf") + "/doc";
    return "No word index: TeX commands and LaTeX environments are not searched in the manuals. Build one with "
           "\"guidara-wordindex -o " + doc + "/Command.Index FOLDER\" (FOLDER holds the PDF manuals); it must be "
           "named Command.Index and lie in a doc folder of the TeX tree.";
}

std::string FindWordIndex() {
    // The documentation path is searched first, and the Update folder serves as second choice. An
    // empty result means that neither has the file.
    const char* path = LKDearch("TeX system documentation", "Command.Index");
    if (!path)
        path = LKDearch("$TEXDIR/Update", "Command.Index");
    ReportMessage("Document Word Index File: ", path ? path : "NOT FOUND");
    return path ? path : "";
}

// Returns 1 with the tables loaded, or 0 with the index closed. An index already open is closed
// first, so its descriptor is not lost.
int OpenWordIndex(WordIndex& index, const std::string& path) {
    CloseWordIndex(index);
    index.path = path;
    // Opened without waiting: a FIFO or device under the name would block
    // the start until someone wrote to it. Only a regular file is read.
    index.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    // The checks run in order: fstat needs a descriptor, and waiting is switched back on once the
    // file is known to be regular.
    if (index.fd < 0 || fstat(index.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(index.fd, F_SETFL, fcntl(index.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // Without a descriptor info was not filled in, so that case is sent to the "Can't open"
        // text.
        const bool regular = index.fd < 0 || S_ISREG(info.st_mode);
        ReportMessage(regular ? "ERROR: Can't open Word Index file: " : "ERROR: Word Index file is not a regular file: ",
                      path.c_str());
        CloseWordIndex(index);
        return 0;
    }
    index.file_size = static_cast<uint64_t>(info.st_size);
    if (!read_tables(index)) {
        CloseWordIndex(index);
        return 0;
    }
    return 1;
}

void CloseWordIndex(WordIndex& index) {
    if (index.fd >= 0)
        close(index.fd);
    index = WordIndex{};
}

// Finds a word by binary search in the section for its length, reading one record per step from
// the file. Returns the offset of its posting, or 0 for not found or unreadable; offset 0 holds
// the signature, so it cannot be a posting.
uint32_t WordIndex_Lookup(const WordIndex& index, const std::string& word) {
    int length = static_cast<int>(word.size());
    if (!WordIndexOpen(index) || length < index.shortest || length > index.longest)
        return 0;
    std::size_t k = static_cast<std::size_t>(length - index.shortest);
    uint64_t start = index.sections[k];
    // A record is the word without terminator, its four-byte posting offset and one byte more: 9
    // bytes for a word of four letters.
    uint64_t record = static_cast<uint64_t>(length) + 5;
    // Both bounds lie outside the records still in question. A section of 30 bytes with 9-byte
    // records has 3, so low is -1, high is 3 and the first probe is record 1. A partial record at
    // the end is cut off by the division.
    int64_t low = -1, high = static_cast<int64_t>((index.sections[k + 1] - start) / record);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(record));
    while (high - low > 1) {
        int64_t middle = (low + high) / 2;
        if (!read_at(index, start + static_cast<uint64_t>(middle) * record, bytes.data(), bytes.size()))
            return 0;
        // Unsigned byte order, as the records are sorted.
        int order = std::memcmp(word.data(), bytes.data(), word.size());
        if (order == 0)
            return be32(&bytes[word.size()]);
        if (order < 0)
            high = middle;
        else
            low = middle;
    }
    return 0;
}

// Labels are numbered from 1. Label i runs from offset i - 1 to offset i of the table: with
// offsets 100, 108 and 120, label 2 is the 12 bytes from 108. A number out of range or a failed
// read gives an empty string.
std::string WordIndex_Label(const WordIndex& index, int i) {
    if (!WordIndexOpen(index) || i < 1 || i > index.label_count)
        return {};
    uint32_t from = index.labels[static_cast<std::size_t>(i - 1)];
    std::string label(index.labels[static_cast<std::size_t>(i)] - from, '\0');
    if (!read_at(index, from, label.data(), label.size()))
        return {};
    return label;
}

namespace {

// One destination line per document: its label, "#page=" and its pages.
class PostingLines {
public:
    PostingLines(const WordIndex& index, std::vector<std::string>& lines) : index_(index), lines_(lines) {}

    void start_document(int number) {
        // The previous document's line is complete once another begins.
        finish();
        current_ = WordIndex_Label(index_, number);
        open_ = !current_.empty();
        if (open_)
            current_ += "#page=";
    }
    // A page before the first document (or of a number that names no
    // label) has nowhere to go.
    void add_page(uint32_t page) {
        // The length is tested before adding, so the last page is written whole and a line can end
        // slightly past the limit.
        if (open_ && current_.size() < kLineLimit)
            current_ += std::to_string(page) + " ";
    }
    // Has to be called after the last page too, or the final document's line is lost. A second
    // call adds nothing, as open_ is already false.
    void finish() {
        if (open_) {
            lines_.push_back(current_);
            ++added_;
        }
        open_ = false;
    }
    int added() const { return added_; }

private:
    // Pages past this length are dropped, so a much-cited document stays
    // one readable line.
    static constexpr std::size_t kLineLimit = 200;
    const WordIndex& index_;
    std::vector<std::string>& lines_;
    std::string current_;
    bool open_ = false;
    int added_ = 0;
};

}  // namespace

// Decodes the posting at offset, appends its lines to lines and returns how many were added. A
// posting is the word's length in one byte, the size of the items in three, the word and then the
// items.
int WordIndex_ListPostings(const WordIndex& index, uint32_t offset, const std::string& word,
                           std::vector<std::string>& lines) {
    unsigned char head[4];
    if (!WordIndexOpen(index) || !read_at(index, offset, head, sizeof head))
        return 0;
    std::string label(head[0], '\0');
    // The word stored in the posting is compared with the one looked up, which catches an offset
    // that leads to the wrong place.
    if (!read_at(index, offset + 4, label.data(), label.size()) || !EqualNoCase(label, word)) {
        ReportMessage("ERROR: Mismatched References label: ", label.c_str());
        return 0;
    }
    uint64_t items_at = uint64_t{offset} + 4 + label.size();
    uint64_t size = be24(head + 1);
    // A size running past the end of the file is cut to what is there, so a shortened file still
    // yields its first items.
    if (items_at + size > index.file_size)
        size = index.file_size > items_at ? index.file_size - items_at : 0;
    std::vector<unsigned char> items(static_cast<std::size_t>(size));
    if (!read_at(index, items_at, items.data(), items.size()))
        return 0;
    PostingLines out(index, lines);
    // The top bit of the first byte tells the two layouts apart. With it set, two-byte values
    // follow, and those with the top bit are document numbers: 80 05 00 0C 00 0E is document 5,
    // pages 12 and 14. Otherwise each item is a pair of document and page, and the same posting
    // reads 00 05 00 0C 00 05 00 0E.
    if (!items.empty() && (items[0] & 0x80)) {
        for (std::size_t at = 0; at + 2 <= items.size(); at += 2) {
            uint32_t value = be16(&items[at]);
            if (value & 0x8000)
                out.start_document(static_cast<int>(value & 0x7FFF));
            else
                out.add_page(value);
        }
    } else {
        // No two-byte number equals -1, so the first pair starts a document. Pairs in a row with
        // the same number share a line.
        int document = -1;
        for (std::size_t at = 0; at + 4 <= items.size(); at += 4) {
            int number = static_cast<int>(be16(&items[at]));
            if (number != document)
                out.start_document(document = number);
            out.add_page(be16(&items[at + 2]));
        }
    }
    out.finish();
    return out.added();
}

}  // namespace guidara
