// Drawing by exclusive or, done on the pixels of an image: the same
// drawing made twice gives the image back bit for bit, whatever the
// screen or the toolkit would have done. The preview keeps its window's
// contents in such an image and refreshes what changed.
#pragma once

#include <cstdint>
#include <vector>

// 32-bit pixels 0x00RRGGBB in native byte order, rows `stride` bytes
// apart (cairo's RGB24 layout); the top byte is never touched.
struct PixelImage {
    uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

struct XorRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The colour XORs every pixel of the rectangle (clipped to the image).
void Xor_Fill(const PixelImage& image, const XorRect& rect, uint32_t rgb);
// A rectangle as a pen and a brush draw it: the one-pixel outline XORed
// with `pen`, the inside with `brush` unless it has none.
void Xor_Rectangle(const PixelImage& image, const XorRect& rect, uint32_t pen, bool has_brush, uint32_t brush);
// Each rectangle XORed in turn.
void Xor_Fill_All(const PixelImage& image, const std::vector<XorRect>& rects, uint32_t rgb);
// The smallest rectangle holding both (an empty one holds nothing).
XorRect Union_Rect(const XorRect& a, const XorRect& b);
