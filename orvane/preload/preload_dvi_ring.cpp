// The DVI bytes TeX holds back, read from TeX's own buffer. TeX writes its
// DVI through a buffer of two halves used as a ring: byte k of the file
// lives at buffer[k mod size] until its half is written out, and it only
// ever writes a whole half, the first one first (tex.web, dvi_swap). The
// first fwrite of the DVI file therefore gives the buffer's address and
// half its size, and at a pause the bytes not yet written are the ring
// read on from the end of what was written. Writes of any other shape
// (the end of the job) mean the ring is no longer known. The buffer keeps
// its size: TeX's choice of DVI movement commands depends on it.
//
// Before the first write (the first 16 KB of a document, its first four
// pages or so) the buffer is found by its contents instead: the DVI
// preamble TeX put at its start, looked for once in the process's memory.
// Otherwise every pause there would fork a flusher that ends the run to
// make TeX write them out. TeX allocates the buffer once, before the
// job's first fork, so it lies at the same address in every process of
// the job: once found, its place is kept where all of them see it, and a
// runner resumed from a snapshot taken before (which knows nothing of it)
// does not search its memory again (tens of ms a pause in a short
// document, where every keystroke's page comes before the first write).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "orvane/preload/preload_runner.h"

namespace orvane_preload {

void Note_Dvi_Write(const void* data, size_t length)
{
    DviRing& ring = The_Runner().dvi_ring;
    const char* bytes = static_cast<const char*>(data);
    if (ring.written == 0 && !ring.broken && !ring.start) {
        ring.start = bytes;
        ring.half = length;
    } else if (!ring.broken) {
        const char* expected = ring.start + ((ring.written / ring.half) % 2) * ring.half;
        ring.broken = bytes != expected || length != ring.half;
    }
    ring.broken = ring.broken || length == 0;
    ring.written += static_cast<int64_t>(length);
}

namespace {

// The start of every DVI file TeX writes: pre, the format's id 2, num
// 25400000 and den 473628672 (TeX's units). The magnification and the
// comment (" TeX output ...") follow.
const unsigned char DVI_PREAMBLE[] = {247, 2, 0x01, 0x83, 0x92, 0xC0, 0x1C, 0x3B, 0x00, 0x00};
const char DVI_COMMENT[] = " TeX output ";
constexpr size_t COMMENT_AT = 15;
// TeX Live's dvi_buf_size when texmf.cnf does not set it.
constexpr size_t DEFAULT_DVI_BUF_SIZE = 16384;

// The buffer's place as the first process of the job to find it noted it,
// in memory shared by all of them (never copied by a restore in place,
// which copies private memory only).
struct KnownBuffer {
    const char* start;
    size_t half;
};
KnownBuffer* known_buffer = nullptr;

bool holds_preamble(const char* at)
{
    return std::memcmp(at, DVI_PREAMBLE, sizeof DVI_PREAMBLE) == 0 &&
           std::memcmp(at + COMMENT_AT, DVI_COMMENT, sizeof DVI_COMMENT - 1) == 0;
}

size_t dvi_buf_size()
{
    using Lookup = char* (*)(const char*);
    auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_DEFAULT, "kpse_var_value"));
    char* value = lookup ? lookup("dvi_buf_size") : nullptr;
    size_t size = value ? std::strtoul(value, nullptr, 10) : 0;
    std::free(value);
    return size > 0 ? size : DEFAULT_DVI_BUF_SIZE;
}

// Which pages of a mapping a search reads.
enum class Searched {
    Written,    // those this process wrote since it was forked: its own copies
    Resident,   // every page in memory (reading the others would map them)
};

// Marks in `pages` (one entry a page of [start, end)) those to search.
bool pages_to_search(Searched searched, int pagemap, unsigned long start, unsigned long end, size_t page,
                     std::vector<unsigned char>* pages)
{
    const size_t count = (end - start) / page;
    pages->assign(count, 0);
    if (searched == Searched::Resident) {
        if (mincore(reinterpret_cast<void*>(start), end - start, pages->data()) != 0)
            return false;
        for (unsigned char& flag : *pages)
            flag &= 1;
        return true;
    }
    // The kernel's page table entries: present (bit 63) and mapped by this
    // process alone (bit 56), as a copy made by a write after the fork is.
    std::vector<uint64_t> entries(count);
    const ssize_t bytes = static_cast<ssize_t>(count * sizeof(uint64_t));
    if (pread(pagemap, entries.data(), count * sizeof(uint64_t), static_cast<off_t>(start / page * sizeof(uint64_t))) !=
        bytes)
        return false;
    for (size_t i = 0; i < count; ++i)
        (*pages)[i] = (entries[i] >> 63 & 1) && (entries[i] >> 56 & 1);
    return true;
}

// The one place of the private writable memory that holds a DVI preamble
// with room for the whole buffer after it in the same mapping, among the
// pages `searched`; nullptr when none or several.
const char* find_preamble(size_t room, Searched searched)
{
    FILE* maps = Real_Fopen("/proc/self/maps", "r");
    if (!maps)
        return nullptr;
    const int pagemap = searched == Searched::Written ? open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC) : -1;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const char* found = nullptr;
    bool several = false;
    std::vector<unsigned char> chosen;
    char line[512];
    while (!several && (pagemap >= 0 || searched == Searched::Resident) && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = "";
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3 || std::strcmp(perms, "rw-p") != 0)
            continue;
        if (!pages_to_search(searched, pagemap, start, end, page, &chosen))
            continue;
        // Runs of chosen pages, searched whole.
        for (size_t first = 0; first < chosen.size() && !several;) {
            if (!chosen[first]) {
                ++first;
                continue;
            }
            size_t last = first;
            while (last < chosen.size() && chosen[last])
                ++last;
            const char* from = reinterpret_cast<const char*>(start + first * page);
            const char* to = reinterpret_cast<const char*>(start + last * page);
            const char* mapping_end = reinterpret_cast<const char*>(end);
            for (const char* at = from; at < to && !several;) {
                const void* hit = memmem(at, static_cast<size_t>(to - at), DVI_PREAMBLE, sizeof DVI_PREAMBLE);
                if (!hit)
                    break;
                const char* candidate = static_cast<const char*>(hit);
                bool whole = static_cast<size_t>(mapping_end - candidate) >= room && holds_preamble(candidate);
                if (whole) {
                    several = found != nullptr;
                    found = candidate;
                }
                at = candidate + 1;
            }
            first = last;
        }
    }
    fclose(maps);
    if (pagemap >= 0)
        close(pagemap);
    return several ? nullptr : found;
}

}  // namespace

void Dvi_Ring_Prepare()
{
    void* area = mmap(nullptr, sizeof(KnownBuffer), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED)
        known_buffer = new (area) KnownBuffer{nullptr, 0};
}

bool Find_Dvi_Buffer()
{
    DviRing& ring = The_Runner().dvi_ring;
    if (ring.start || ring.broken || ring.written != 0)
        return ring.start != nullptr && !ring.broken;
    // Before the first write the buffer holds the file from its start.
    if (known_buffer && known_buffer->start && holds_preamble(known_buffer->start)) {
        ring.start = known_buffer->start;
        ring.half = known_buffer->half;
        return true;
    }
    // TeX wrote the preamble at its first page, after the fork this
    // process began with (the job's start): the pages written since, a few
    // hundred, hold it, where all of TeX's memory is tens of megabytes
    // (at a first page's pause the whole search took 100 to 300 ms).
    size_t size = dvi_buf_size();
    const char* start = find_preamble(size, Searched::Written);
    if (!start)
        start = find_preamble(size, Searched::Resident);
    if (!start)
        return false;
    ring.start = start;
    ring.half = size / 2;
    if (known_buffer)
        *known_buffer = {start, ring.half};
    return true;
}

bool Dvi_Ring_Tail(int64_t written, std::string* tail)
{
    const DviRing& ring = The_Runner().dvi_ring;
    if (!ring.start || ring.broken || ring.written != written)
        return false;
    size_t size = 2 * ring.half;
    tail->resize(size);
    for (size_t i = 0; i < size; ++i)
        (*tail)[i] = ring.start[(static_cast<size_t>(written) + i) % size];
    return true;
}

}  // namespace orvane_preload
