// Palettes and decode tables of images.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/gstate.h"
#include "graphics/image_tables.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"

namespace {

// The limit is on what Image_FillPalette accepts, not on what is stored: a hival of 1000 passes,
// and indexed_palette then fills no more entries than a sample can address.
constexpr int32_t MAX_HIVAL = 4095;

// Gives 1, 3, 15 or 255 for 1, 2, 4 or 8 bits. PS_image refuses other depths before it gets here,
// so the divisions by this value never divide by 0.
int top_sample(const ImageRecord* image) { return (1 << image->BitsPerComponent) - 1; }

// The clamp has to come before the cast, since converting a double outside the byte range is
// undefined. The fraction is dropped: 127.5 gives 127.
uint8_t byte_of(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

void set_entry(uint8_t* palette, int i, int r, int g, int b) {
    palette[4 * i] = static_cast<uint8_t>(b);
    palette[4 * i + 1] = static_cast<uint8_t>(g);
    palette[4 * i + 2] = static_cast<uint8_t>(r);
    palette[4 * i + 3] = 0;
}

// Base components as bytes to an entry: one gray, three RGB, four CMYK
// with black added to each of the others.
void set_from_components(uint8_t* palette, int i, const int* v, int n) {
    if (n >= 4) {
        // With cyan 100 and black 50 red becomes 255 - 150 = 105; a sum above 255 is held there
        // and gives 0.
        auto plus_black = [&](int c) { return 255 - std::min(255, v[c] + v[3]); };
        set_entry(palette, i, plus_black(0), plus_black(1), plus_black(2));
    } else if (n == 3) {
        set_entry(palette, i, v[0], v[1], v[2]);
    } else {
        // Two components also end here, and only the first of them is used.
        set_entry(palette, i, v[0], v[0], v[0]);
    }
}

// The lookup procedure run with an index: n numbers, each times 255.
bool run_lookup(const PSObject& proc, int index, int n, int* out, PSExecFrame* frame) {
    // The stack level before the index is pushed. Every exit after the push returns to it, so
    // neither results nor leftovers stay on the operand stack.
    const int height = PS_ocount;
    if (PS_push_int(index) != 0) return false;
    const int32_t error = PS_execobject(proc, frame);
    // The error is dealt with here and not passed on: the caller only stops filling, and
    // Image_FillPalette still returns 0.
    if (error != 0) {
        PS_handleerror(error);
        PS_ocount = height;
        return false;
    }
    // The index must have been consumed: a procedure that leaves it below its n results is one
    // over and is refused.
    if (PS_ocount - height != n) {
        PS_Message("image-ERROR: ", "invalid number returned by lookup procedure");
        PS_ocount = height;
        return false;
    }
    for (int c = 0; c < n; ++c) {
        // The deepest result is component 0, so the procedure pushes the components in order.
        const PSObject& o = PS_ostack[height + c];
        if (PS_typeof(o) != PS_INTEGER && PS_typeof(o) != PS_REAL) {
            PS_Message("image-ERROR: ", "invalid type returned by lookup procedure");
            PS_ocount = height;
            return false;
        }
        const double v = PS_typeof(o) == PS_INTEGER ? o.value.integer : o.value.real;
        out[c] = byte_of(v * 255);
    }
    PS_ocount = height;
    return true;
}

// Works in two passes: entries are first filled in index order, then rearranged in place through
// Decode.
void indexed_palette(const ImageRecord* image, uint8_t* palette, PSExecFrame* frame) {
    const ColorSpace& cs = image->color_space;
    // The clamp keeps n within the four slots of v, which both lookup forms write.
    const int n = std::clamp<int>(cs.components[1], 1, 4);
    // Entries past 2^bits - 1 can never be addressed by a sample, and the
    // palette has 256 of them.
    const int last = std::min<int>(cs.hival, top_sample(image));
    const PSObject& lookup = cs.lookup;
    // Entries not reached, because hival is small or the lookup stops early, keep the zeros
    // Image_FillPalette put there and show black.
    for (int i = 0; i <= last; ++i) {
        int v[4] = {0, 0, 0, 0};
        if (PS_typeof(lookup) == PS_STRING) {
            const int64_t at = static_cast<int64_t>(i) * n;
            // An entry the string covers only in part is not used: with n = 3 and 8 bytes, entries
            // 0 and 1 are filled and entry 2, which needs bytes 6 to 8, ends the loop.
            if (at + n > static_cast<int64_t>(lookup.length)) break;
            for (int c = 0; c < n; ++c) v[c] = static_cast<uint8_t>(lookup.value.string[at + c]);
        } else if (!run_lookup(lookup, i, n, v, frame)) {
            break;
        }
        set_from_components(palette, i, v, n);
    }
    // Reorder through Decode: sample i shows the entry its decoded value
    // rounds to.
    uint8_t old[4 * IMAGE_PALETTE_ENTRIES];
    // The copy is needed because a reversing Decode would otherwise read entries already
    // overwritten.
    std::memcpy(old, palette, sizeof old);
    const int top = top_sample(image);
    const double lo = image->Decode[0], hi = image->Decode[1];
    for (int i = 0; i <= top; ++i) {
        // Decode is in index units here: at 4 bits [0 15] changes nothing, while [15 0] makes
        // sample 0 show entry 15.
        const double decoded = lo + i * (hi - lo) / top;
        const int from = static_cast<int>(std::clamp(std::round(decoded), 0.0, static_cast<double>(top)));
        std::memcpy(palette + 4 * i, old + 4 * from, 4);
    }
}

// The transfer function is applied to the plain gray levels first; Decode then only chooses among
// the finished entries.
void gray_palette(const ImageRecord* image, uint8_t* palette, PSExecFrame* frame) {
    const int top = top_sample(image);
    uint8_t old[4 * IMAGE_PALETTE_ENTRIES];
    for (int i = 0; i <= top; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(top);
        const float rgb[3] = {g, g, g};
        const PackedColor c = Color_Transfer(rgb, frame);
        set_entry(old, i, Color_Red(c), Color_Green(c), Color_Blue(c));
    }
    const double lo = image->Decode[0], hi = image->Decode[1];
    for (int i = 0; i <= top; ++i) {
        // Decode is in 0..1 here and the sum scales it to an entry number. At 2 bits with [1 0],
        // sample 1 gives 1 * 2 + 0 * 1 + 0.5 = 2.5, so entry 2.
        const double at = std::trunc(lo * (top - i) + hi * i + 0.5);
        // Besides bounding Decode, the clamp keeps the read within entries 0 to top, the only ones
        // of old that were set.
        const int from = static_cast<int>(std::clamp(at, 0.0, static_cast<double>(top)));
        std::memcpy(palette + 4 * i, old + 4 * from, 4);
    }
}

// Separation, a one-ink DeviceN and CIEBasedA: each entry is what setcolor
// makes of the sample's decoded value, through the tint transform or the
// CIE stages. The graphics state's colour is put back afterwards, and the
// driver hears nothing of the colours tried on the way.
void resolved_palette(const ImageRecord* image, uint8_t* palette) {
    GState& g = PS_GState;
    DeviceDriver* const driver = g.driver;
    const PackedColor color = g.color;
    const float rgb[3] = {g.rgb[0], g.rgb[1], g.rgb[2]};
    ColorSpace space = image->color_space;
    const int top = top_sample(image);
    const double lo = image->Decode[0], hi = image->Decode[1];
    g.driver = nullptr;
    for (int i = 0; i <= top; ++i) {
        // The value stays in the units of the colour space: at 8 bits with Decode [0 100], sample
        // 51 gives 20.
        const float value = static_cast<float>(lo + i * (hi - lo) / top);
        // Only one value is passed, which is enough because PS_image asks for a palette only when
        // a sample has one component.
        PS_setcolor(&space, 0, PS_make_null(), &value);
        set_entry(palette, i, Color_Red(g.color), Color_Green(g.color), Color_Blue(g.color));
    }
    PS_GState.driver = driver;
    PS_GState.color = color;
    for (int c = 0; c < 3; ++c) PS_GState.rgb[c] = rgb[c];
}

}  // namespace

void Image_DecodeTable(const ImageRecord* image, int c, uint8_t table[256]) {
    const int top = top_sample(image);
    const double lo = image->Decode[2 * c], hi = image->Decode[2 * c + 1];
    // At 4 bits with Decode [0 1], sample 5 gives 5 * 255 / 15 = 85; with [1 0] it gives 170.
    for (int v = 0; v <= top; ++v) table[v] = byte_of((lo * (top - v) + hi * v) * 255.0 / top);
    // Samples of fewer than 8 bits do not reach these entries; filling them leaves no byte of the
    // table undefined.
    for (int v = top + 1; v < 256; ++v) table[v] = table[top];
}

int32_t Image_FillPalette(const ImageRecord* image, uint8_t* palette, PSExecFrame* frame) {
    std::memset(palette, 0, 4 * IMAGE_PALETTE_ENTRIES);
    // Tested before the colour space, which plays no part for a mask. Entry 1 stays zero.
    if (image->ImageMask) {
        const PackedColor c = PS_GState.color;
        set_entry(palette, 0, Color_Red(c), Color_Green(c), Color_Blue(c));
        return 0;
    }
    if (image->color_space.family[0] == CS_INDEXED) {
        if (image->color_space.hival < 0 || image->color_space.hival > MAX_HIVAL) return PSE_rangecheck;
        indexed_palette(image, palette, frame);
        return 0;
    }
    const int32_t family = image->color_space.family[0];
    // Every other one-component space is treated as gray.
    if (family == CS_SEPARATION || family == CS_DEVICEN || family == CS_CIEBASEDA)
        resolved_palette(image, palette);
    else
        gray_palette(image, palette, frame);
    return 0;
}
