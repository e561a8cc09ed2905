/*
 * Replays the page commands that move the reference point, select a font or use the stack, and
 * ignores the rest, put commands included, since those leave h where it was. Registers restart at
 * each bop, while the maxima run on over the whole file. Commands must come in page order, because
 * a width depends on the font selected before it.
 */
#include "dvi/dvi_extent.h"

#include <algorithm>
#include <cstdlib>

#include "dvi/dvi_opcodes.h"

namespace {

int32_t value(const uint8_t* p, int n, bool is_signed)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    // Fills the bits above n bytes with the sign: the single byte 0xFF becomes -1, not 255. Four
    // bytes fill the word already, and shifting by 32 would be undefined.
    if (is_signed && n < 4 && (p[0] & 0x80))
        v |= ~0u << (8 * n);
    return static_cast<int32_t>(v);
}

// w0..w4 and x0..x4 (first = w0), or y0..y4 and z0..z4: the register,
// set first from the parameter when the command has one.
int32_t spacing(int op, int first, int32_t& a, int32_t& b, const uint8_t* p)
{
    const bool is_a = op < first + 5;
    const int n = op - (is_a ? first : first + 5);
    int32_t& reg = is_a ? a : b;
    if (n > 0)
        reg = value(p, n, true);
    return reg;
}

// INT32_MIN has no positive counterpart, so it is capped at INT32_MAX.
int32_t magnitude(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : std::abs(value);
}

}  // namespace

void DVI_Extent::right(int32_t by)
{
    // Adding as unsigned lets an overflowing position wrap without undefined behaviour.
    r_.h = static_cast<int32_t>(static_cast<uint32_t>(r_.h) + static_cast<uint32_t>(by));
    max_h_ = std::max(max_h_, magnitude(r_.h));
}

void DVI_Extent::down(int32_t by)
{
    r_.v = static_cast<int32_t>(static_cast<uint32_t>(r_.v) + static_cast<uint32_t>(by));
    max_v_ = std::max(max_v_, magnitude(r_.v));
}

void DVI_Extent::command(int op, const uint8_t* p)
{
    if (op < DVI_SET1) {
        right(width_(font_, static_cast<uint32_t>(op)));
    } else if (op < DVI_SET_RULE) {
        right(width_(font_, static_cast<uint32_t>(value(p, op - DVI_SET1 + 1, false))));
    } else if (op == DVI_SET_RULE) {
        // The height comes first in a rule's parameters, so the width starts at byte 4.
        right(value(p + 4, 4, true));
    } else if (op == DVI_BOP) {
        r_ = Registers{};
        stack_.clear();
        font_ = -1;
    } else if (op == DVI_PUSH) {
        stack_.push_back(r_);
        max_depth_ = std::max(max_depth_, static_cast<int>(stack_.size()));
    } else if (op == DVI_POP) {
        if (!stack_.empty()) {
            r_ = stack_.back();
            stack_.pop_back();
        }
    } else if (op >= DVI_RIGHT1 && op < DVI_W0) {
        right(value(p, op - DVI_RIGHT1 + 1, true));
    } else if (op >= DVI_W0 && op < DVI_DOWN1) {
        right(spacing(op, DVI_W0, r_.w, r_.x, p));
    } else if (op >= DVI_DOWN1 && op < DVI_Y0) {
        down(value(p, op - DVI_DOWN1 + 1, true));
    } else if (op >= DVI_Y0 && op < DVI_FNT_NUM_0) {
        down(spacing(op, DVI_Y0, r_.y, r_.z, p));
    } else if (op >= DVI_FNT_NUM_0 && op <= DVI_FNT_NUM_63) {
        font_ = op - DVI_FNT_NUM_0;
    } else if (op >= DVI_FNT1 && op <= DVI_FNT4) {
        font_ = value(p, op - DVI_FNT1 + 1, op == DVI_FNT4);
    }
}
