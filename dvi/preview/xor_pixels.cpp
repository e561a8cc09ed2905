/*
 * Changes pixels in place by XOR, with Xor_Fill doing the clipping and the writing for the other
 * drawing functions.
 */
#include "dvi/preview/xor_pixels.h"

#include <algorithm>
#include <cstring>

void Xor_Fill(const PixelImage& image, const XorRect& rect, uint32_t rgb)
{
    // Clipping leaves an empty range for a rectangle outside the image; x -3 with w 5 touches
    // columns 0 and 1.
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.w, image.width), y1 = std::min(rect.y + rect.h, image.height);
    const uint32_t mask = rgb & 0xFFFFFFu;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = image.data + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
        for (int x = x0; x < x1; ++x) {
            uint32_t pixel;
            // Copied through memcpy, so the row's bytes need no particular alignment.
            std::memcpy(&pixel, row + 4 * x, 4);
            pixel ^= mask;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
}

void Xor_Rectangle(const PixelImage& image, const XorRect& rect, uint32_t pen, bool has_brush, uint32_t brush)
{
    // Needed because the top side is drawn with a fixed height of 1, even for an empty rectangle.
    if (rect.w <= 0 || rect.h <= 0)
        return;
    // Four disjoint sides, so that no pixel is turned twice.
    Xor_Fill(image, {rect.x, rect.y, rect.w, 1}, pen);
    if (rect.h > 1)
        Xor_Fill(image, {rect.x, rect.y + rect.h - 1, rect.w, 1}, pen);
    if (rect.h > 2) {
        Xor_Fill(image, {rect.x, rect.y + 1, 1, rect.h - 2}, pen);
        if (rect.w > 1)
            Xor_Fill(image, {rect.x + rect.w - 1, rect.y + 1, 1, rect.h - 2}, pen);
        if (has_brush && rect.w > 2)
            Xor_Fill(image, {rect.x + 1, rect.y + 1, rect.w - 2, rect.h - 2}, brush);
    }
}

// Where two of the rectangles overlap, the pixels are turned twice and come out unchanged.
void Xor_Fill_All(const PixelImage& image, const std::vector<XorRect>& rects, uint32_t rgb)
{
    for (const XorRect& r : rects)
        Xor_Fill(image, r, rgb);
}

// The gap between them is included: {0,0,2,2} and {5,1,1,4} give {0,0,6,5}.
XorRect Union_Rect(const XorRect& a, const XorRect& b)
{
    if (a.w <= 0 || a.h <= 0)
        return b;
    if (b.w <= 0 || b.h <= 0)
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
