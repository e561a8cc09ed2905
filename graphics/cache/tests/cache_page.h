// A page being drawn into the page cache, as the preview does it: the
// Win32 driver on a 200 x 200 image (or another size) at 72 dpi (one point
// per pixel), the caching counter raised and the whole page the valid
// rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/drivers/gdi/device_context.h"

namespace cache_tests {

constexpr int PAGE = 200;

class CachePage {
public:
    explicit CachePage(int side = PAGE);
    ~CachePage();
    bool ready() const { return dc_ != nullptr; }
    // The pixel at column x, row y (row 0 at the top) as 0xRRGGBB.
    uint32_t pixel(int x, int y) const;
    // A digest of the pixels of the square SlowSquare draws, (10,110) to
    // (89,189) in pixels, to compare two drawings.
    uint64_t digest() const;
    void clear() { fill(0xffffff); }
    // The whole page in one colour, 0xRRGGBB.
    void fill(uint32_t colour);

private:
    std::unique_ptr<pellix::gdi::DeviceContext> dc_;
};

// A procedure that draws a blue square (10,10)-(90,90) in points after
// spending at least `ms` milliseconds, and counts its runs in /runs.
std::string SlowSquare(int ms);

// ".exec2cache" around proc for the corners of a box four points wider
// than the square on each side: room for the pixels its edges set.
std::string Exec2Cache(const std::string& key, const std::string& source, const std::string& proc);

}  // namespace cache_tests
