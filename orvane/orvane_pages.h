// The job's DVI output as the DVIBUF hands it out, built from the bytes
// the engine processes send: the preamble and the complete pages (the
// postamble and a page cut short are never pages), the page tables and
// the fonts the pages define.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvibuf.h"

namespace orvane {

// Memory for a DVI image past its first pages: whole huge pages the
// kernel may back with one page each (a 500-page document's image is some
// 2 MB: one page fault instead of some 500, twice over as the image grew).
void* Image_Memory_Get(size_t bytes);
void Image_Memory_Put(void* memory, size_t bytes);
// The capacity that holds `needed` bytes after `capacity`: doubled, and
// past the first pages, whole huge pages.
size_t Image_Capacity(size_t needed, size_t capacity);

template <class T>
struct ImageAllocator {
    using value_type = T;
    ImageAllocator() = default;
    template <class U>
    ImageAllocator(const ImageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(Image_Memory_Get(n * sizeof(T))); }
    void deallocate(T* memory, size_t n) { Image_Memory_Put(memory, n * sizeof(T)); }
    template <class U>
    bool operator==(const ImageAllocator<U>&) const { return true; }
};

class DviImage {
public:
    std::vector<uint8_t, ImageAllocator<uint8_t>> bytes;   // every byte received, in order
    uint32_t num = 0, den = 0;
    int32_t mag = 0;
    std::vector<int32_t> offsets;        // each complete page's bop
    std::vector<int32_t> count0;
    std::vector<std::string> color_stacks;   // filled by find_colors
    std::vector<std::string> backgrounds;
    std::map<int32_t, TeXFontInfo> fonts;

    int page_count() const { return static_cast<int>(offsets.size()); }
    // The end of page `page` (its eop + 1).
    int32_t page_end(int page) const { return ends_[page]; }
    // Where the first page begins (the preamble's end); 0 before the preamble.
    int32_t preamble_end() const { return preamble_end_; }
    // The end of the postamble TeX wrote after the last page (post, the
    // font definitions, post_post and its 223 bytes), when the bytes there
    // hold a whole one; the last page's end when they do not.
    int32_t postamble_end() const;

    // Puts `data` at `offset` (the bytes before it must be there) and
    // takes the pages it completes, at most up to `page_limit` pages and
    // reading no byte at or beyond `trusted_end`: bytes past it may be
    // left from a look ahead and are no page of this run yet. A resumed
    // run writes the bytes it shares with the old one again, unchanged.
    void write(int64_t offset, const std::string& data, int64_t trusted_end, int page_limit = INT_MAX);
    // Keeps the first `pages` pages and at least the first `keep_bytes`
    // bytes (those a resumed run will not write again).
    void truncate(int pages, int64_t keep_bytes);
    // Computes the colour stack and background at the start of every page
    // not yet walked: the pages before keep theirs, so typing at the end
    // of a long document walks only the pages typeset again.
    void find_colors();

private:
    void take_pages(size_t trusted_end, int page_limit);
    std::vector<int32_t> ends_;
    int32_t preamble_end_ = 0;
    std::map<int32_t, int> font_page_;   // the page that defined each font
    // The colours the walked pages leave to the next: [p] at the start of
    // page p, one more than the pages walked.
    std::vector<DVI_ColorScan> color_scans_;
};

}  // namespace orvane
