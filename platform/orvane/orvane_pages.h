// One run's DVI output as the DVIBUF hands it out: the bytes of the
// preamble and of every complete page (no postamble), the page tables and
// the fonts the pages define.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dvi/dvibuf.h"

namespace orvane {

struct DviImage {
    std::vector<uint8_t> bytes;          // preamble and complete pages
    uint32_t num = 0, den = 0;
    int32_t mag = 0;
    std::vector<int32_t> offsets;        // each page's bop
    std::vector<int32_t> count0;
    std::vector<std::string> color_stacks;
    std::vector<std::string> backgrounds;
    std::map<int32_t, TeXFontInfo> fonts;

    int page_count() const { return static_cast<int>(offsets.size()); }
    // The end of page `page` (its eop + 1): the next bop or the end.
    int32_t page_end(int page) const;
    // True when page `page` has the same bytes at the same offset in both.
    bool same_page(const DviImage& other, int page) const;
};

// Reads the DVI file at `path` page by page from the start: a file cut
// short (a run that was stopped) gives the pages that are complete. False
// with `error` set when even the preamble is unreadable.
bool Read_Dvi_Image(const std::string& path, DviImage* image, std::string* error);

}  // namespace orvane
