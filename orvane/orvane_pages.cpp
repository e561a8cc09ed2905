/*
 * Takes DVI bytes as they arrive, finds the pages that are complete, and keeps tables of their
 * offsets, ends, first counters and fonts beside the bytes. Each write stores its data and then
 * scans on from the last listed page, so a page cut off in the middle is tried again at the next
 * write. Truncation shortens bytes and tables together. Colours are worked out separately by
 * find_colors, which catches up with the listed pages and resumes from the state saved after the
 * last one done.
 */
#include "orvane/orvane_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"

namespace orvane {

namespace {

using ImageBytes = std::vector<uint8_t, ImageAllocator<uint8_t>>;

// Below this an image takes the heap's memory; from it on, whole huge pages.
constexpr size_t MAPPED_FROM = 256 * 1024;
constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

// Reads n bytes with the highest first, without a bounds check: the caller has made sure they are
// there.
uint32_t unsigned_at(const ImageBytes& bytes, size_t at, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// The length of the DVI command at `at`, or 0 when the bytes there do not
// hold all of it yet. Opcodes outside a page (pre, post, post_post) and
// undefined ones give -1.
int64_t command_length(const ImageBytes& bytes, size_t at)
{
    // The caller passes a place inside the bytes, since the opcode is read at once.
    size_t left = bytes.size() - at;
    int op = bytes[at];
    auto need = [&](int64_t n) -> int64_t { return static_cast<size_t>(n) <= left ? n : 0; };
    if (op <= 127 || (op >= 171 && op <= 234) || op == 138 || op == 140 || op == 141 || op == 142 ||
        op == 147 || op == 152 || op == 161 || op == 166)
        return 1;
    if (op >= 128 && op <= 131) return need(1 + (op - 127));          // set1..4
    if (op == 132 || op == 137) return need(9);                         // rules
    if (op >= 133 && op <= 136) return need(1 + (op - 132));          // put1..4
    if (op == 139) return need(45);                                     // bop
    if (op >= 143 && op <= 146) return need(1 + (op - 142));          // right
    if (op >= 148 && op <= 151) return need(1 + (op - 147));          // w
    if (op >= 153 && op <= 156) return need(1 + (op - 152));          // x
    if (op >= 157 && op <= 160) return need(1 + (op - 156));          // down
    if (op >= 162 && op <= 165) return need(1 + (op - 161));          // y
    if (op >= 167 && op <= 170) return need(1 + (op - 166));          // z
    if (op >= 235 && op <= 238) return need(1 + (op - 234));          // fnt
    if (op >= 239 && op <= 242) {                                     // xxx k[n] x[k]
        int n = op - 238;
        // The length field itself must be there before it can be read. For opcode 239 with a
        // length byte of 5 the command takes 1 + 1 + 5 = 7 bytes.
        if (left < static_cast<size_t>(1 + n)) return 0;
        return need(1 + n + static_cast<int64_t>(unsigned_at(bytes, at + 1, n)));
    }
    if (op >= 243 && op <= 246) {                                     // fnt_def
        int n = op - 242;
        // The offset of the two length bytes for area and name. For opcode 243 it is 14, and
        // lengths 0 and 5 make 21 bytes in all.
        size_t head = 1 + n + 12;
        if (left < head + 2) return 0;
        return need(static_cast<int64_t>(head + 2 + bytes[at + head] + bytes[at + head + 1]));
    }
    return -1;
}

void read_font_def(const ImageBytes& bytes, size_t at, std::map<int32_t, TeXFontInfo>* fonts,
                   int32_t* number_out)
{
    // fnt_def k[n] c[4] s[4] d[4] a[1] l[1] n[a+l]
    int n = bytes[at] - 242;
    // Reads without checks, so command_length must have found the whole definition first.
    size_t p = at + 1;
    int32_t number = static_cast<int32_t>(unsigned_at(bytes, p, n));
    p += n;
    TeXFontInfo info{};
    info.checksum = unsigned_at(bytes, p, 4);
    info.scale = static_cast<int32_t>(unsigned_at(bytes, p + 4, 4));
    info.design_size = static_cast<int32_t>(unsigned_at(bytes, p + 8, 4));
    size_t length = bytes[p + 12] + bytes[p + 13];
    std::string name(reinterpret_cast<const char*>(bytes.data() + p + 14), length);
    // The array was zeroed and its last byte is not written here, so a long name is cut but still
    // ends in a null.
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    (*fonts)[number] = info;
    *number_out = number;
}

}  // namespace

void* Image_Memory_Get(size_t bytes)
{
    if (bytes < MAPPED_FROM)
        return ::operator new(bytes);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    // Only advice: without huge pages the image takes small ones.
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

// The size decides how the memory is given back, so it must be the one it was asked for with.
void Image_Memory_Put(void* memory, size_t bytes)
{
    if (bytes < MAPPED_FROM)
        ::operator delete(memory);
    else
        munmap(memory, bytes);
}

size_t Image_Capacity(size_t needed, size_t capacity)
{
    // Doubling keeps repeated small appends from copying the image each time. A capacity of 200 KB
    // with 300 KB needed gives 400 KB, which is then rounded up to one huge page of 2 MB.
    size_t wanted = std::max(needed, 2 * capacity);
    return wanted < MAPPED_FROM ? wanted : (wanted + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

void DviImage::write(int64_t offset, const std::string& data, int64_t trusted_end, int page_limit)
{
    // A write starting past the end would leave a gap of unknown bytes, so it is dropped.
    if (offset < 0 || offset > static_cast<int64_t>(bytes.size()))
        return;
    // Most bytes come after those there: appended, they are not zeroed first.
    const size_t overlap = std::min(data.size(), bytes.size() - static_cast<size_t>(offset));
    if (static_cast<size_t>(offset) + data.size() > bytes.capacity())
        bytes.reserve(Image_Capacity(static_cast<size_t>(offset) + data.size(), bytes.capacity()));
    // With 100 bytes held, 30 bytes written at 90 replace the last 10 and append 20. Bytes held
    // after a shorter write stay.
    if (overlap > 0)
        std::memcpy(bytes.data() + offset, data.data(), overlap);
    bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(overlap), data.end());
    take_pages(static_cast<size_t>(std::clamp<int64_t>(trusted_end, 0, static_cast<int64_t>(bytes.size()))),
               page_limit);
}

void DviImage::take_pages(size_t trusted_end, int page_limit)
{
    // pre i[1] num[4] den[4] mag[4] k[1] x[k]
    if (preamble_end_ == 0) {
        // The comment's length is at byte 14, so 15 bytes must be trusted before it is looked at.
        // A comment of 27 bytes puts the end at 42, and a nonzero end marks the preamble as read.
        if (trusted_end < 15 || bytes[0] != DVI_PRE || trusted_end < 15u + bytes[14])
            return;
        num = unsigned_at(bytes, 2, 4);
        den = unsigned_at(bytes, 6, 4);
        mag = static_cast<int32_t>(unsigned_at(bytes, 10, 4));
        preamble_end_ = 15 + bytes[14];
    }
    size_t at = offsets.empty() ? static_cast<size_t>(preamble_end_) : static_cast<size_t>(ends_.back());
    while (page_count() < page_limit && at < trusted_end) {
        // nops may stand between pages
        if (bytes[at] == DVI_NOP) {
            ++at;
            continue;
        }
        if (bytes[at] != DVI_BOP)
            return;
        // Fonts are gathered here and entered only once the page's end is found, so an incomplete
        // page leaves no trace in the tables.
        std::vector<std::pair<int32_t, TeXFontInfo>> defined;
        size_t p = at;
        bool complete = false;
        while (p < trusted_end) {
            int64_t length = command_length(bytes, p);
            // Stops at a command that is not all there, has no place in a page, or runs past the
            // trusted end even if its bytes are held.
            if (length <= 0 || p + static_cast<size_t>(length) > trusted_end)
                break;
            if (bytes[p] >= 243 && bytes[p] <= 246) {
                std::map<int32_t, TeXFontInfo> one;
                int32_t number = 0;
                read_font_def(bytes, p, &one, &number);
                defined.emplace_back(number, one[number]);
            }
            bool eop = bytes[p] == DVI_EOP;
            p += static_cast<size_t>(length);
            if (eop) {
                complete = true;
                break;
            }
        }
        if (!complete)
            return;
        int page = page_count();
        offsets.push_back(static_cast<int32_t>(at));
        count0.push_back(static_cast<int32_t>(unsigned_at(bytes, at + 1, 4)));
        ends_.push_back(static_cast<int32_t>(p));
        for (auto& [number, info] : defined) {
            fonts[number] = info;
            // emplace keeps the first page that defined the number, so truncate drops the font
            // only when that page goes.
            font_page_.emplace(number, page);
        }
        at = p;
    }
}

void DviImage::truncate(int pages, int64_t keep_bytes)
{
    pages = std::clamp(pages, 0, page_count());
    offsets.resize(pages);
    count0.resize(pages);
    ends_.resize(pages);
    // The last kept page is not cut into, even when keep_bytes is smaller.
    int64_t keep = std::max<int64_t>(keep_bytes, pages > 0 ? ends_.back() : preamble_end_);
    if (keep < static_cast<int64_t>(bytes.size()))
        bytes.resize(static_cast<size_t>(keep));
    for (auto it = font_page_.begin(); it != font_page_.end();) {
        // Pages count from 0 here: a font first defined on page 2 survives a cut to 3 pages but
        // not one to 2.
        if (it->second >= pages) {
            fonts.erase(it->first);
            it = font_page_.erase(it);
        } else {
            ++it;
        }
    }
    // Colours may lag behind the pages, so the lists are only shortened, not filled up with empty
    // entries.
    color_stacks.resize(std::min<size_t>(color_stacks.size(), pages));
    backgrounds.resize(std::min<size_t>(backgrounds.size(), pages));
    color_scans_.resize(std::min<size_t>(color_scans_.size(), color_stacks.size() + 1));
}

// Returns the end of a complete postamble, or the end of the last page when anything in it is
// lacking or does not fit.
int32_t DviImage::postamble_end() const
{
    // post p[4] num[4] den[4] mag[4] l[4] u[4] s[2] t[2], fnt_defs,
    // post_post q[4] i[1], then four to seven 223 bytes.
    constexpr size_t POST_BYTES = 29, POST_POST_BYTES = 6, FILL = 223;
    const size_t last = offsets.empty() ? static_cast<size_t>(preamble_end_) : static_cast<size_t>(ends_.back());
    if (preamble_end_ == 0 || last + POST_BYTES > bytes.size() || bytes[last] != DVI_POST)
        return static_cast<int32_t>(last);
    size_t at = last + POST_BYTES;
    while (at < bytes.size() && bytes[at] >= DVI_FNT_DEF1 && bytes[at] <= DVI_FNT_DEF1 + 3) {
        const int64_t length = command_length(bytes, at);
        if (length <= 0)
            return static_cast<int32_t>(last);
        at += static_cast<size_t>(length);
    }
    // The pointer in post_post must lead back to where this postamble began. With post at 1000 and
    // no fonts, post_post is at 1029, the fill starts at 1035, and four fill bytes give 1039.
    if (at + POST_POST_BYTES > bytes.size() || bytes[at] != DVI_POST_POST || unsigned_at(bytes, at + 1, 4) != last)
        return static_cast<int32_t>(last);
    at += POST_POST_BYTES;
    size_t fill = 0;
    while (at + fill < bytes.size() && fill < 7 && bytes[at + fill] == FILL)
        ++fill;
    return static_cast<int32_t>(fill >= 4 ? at + fill : last);
}

void DviImage::find_colors()
{
    // Entry n is the state after n pages, so there is one entry more than pages done, the first
    // being the start of the document.
    if (color_scans_.empty())
        color_scans_.emplace_back();
    const int32_t size = offsets.empty() ? 0 : ends_.back();
    for (size_t page = color_stacks.size(); page < offsets.size(); ++page) {
        // Scans a copy, because the saved state is needed again if this page is truncated and
        // typeset anew.
        DVI_ColorScan scan = color_scans_[page];
        // The stack is taken before the scan, as the page finds it, while the background is taken
        // after it, so that the page's own specials count.
        color_stacks.push_back(DVI_Color_Stack_Join(scan.stack));
        DVI_Source source;
        DVI_Source_Open_Memory(&source, bytes.data(), size, offsets[page]);
        std::string error;
        // A damaged page keeps what its specials did up to the damage.
        if (!DVI_Scan_Page_Colors(&scan, &source, &error))
            DVI_Message("ERROR: page " + std::to_string(page + 1) + ": " + error);
        backgrounds.push_back(scan.background);
        color_scans_.push_back(std::move(scan));
    }
}

}  // namespace orvane
