// Mesh shadings whose vertices come as an array of numbers are written as
// the binary data a PDF mesh needs: 8-bit flags, 16-bit coordinates and
// 8-bit colour values, with Decode ranges that cover the values found.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/function.h"
#include "ps/message.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_state.h"

namespace {

// Starts inside out, so the first value added sets both ends. If nothing is added, low stays above
// high.
struct Range {
    float low = 1e30f, high = -1e30f;
    void add(float v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// One pass over the array: what each value is (flag, x, y or colour).
enum Role { FLAG, X, Y, COLOUR };

// Splits the flat number array into vertices or patches. PDFWrite_PackMesh walks it twice, first
// to measure and then to pack, and relies on both passes visiting the same values in the same
// order.
struct MeshWalk {
    const ShadingRecord* shading;
    const PSObject* values;
    uint32_t count;
    int c;  // colour values per vertex

    // An element that is not a number counts as 0, so one bad element does not shift the roles of
    // those after it.
    float number(uint32_t i) const {
        const PSObject& o = values[i];
        return PS_typeof(o) == PS_INTEGER || PS_typeof(o) == PS_REAL ? Function_Number(o) : 0;
    }

    // Calls visit(role, value) for every value of every whole vertex or
    // patch; the number of values visited.
    template <typename Visit>
    uint32_t walk(Visit visit) const {
        const int type = shading->type;
        uint32_t at = 0;
        if (type == 4 || type == 5) {
            // Type 4 has a flag before each vertex, type 5 has none. With three colour values a
            // type 4 vertex takes 6 numbers, so 20 numbers give 3 vertices and the last 2 are
            // ignored.
            const uint32_t per = static_cast<uint32_t>(2 + c + (type == 4 ? 1 : 0));
            for (; at + per <= count; at += per) {
                uint32_t i = at;
                if (type == 4) visit(FLAG, number(i++));
                visit(X, number(i++));
                visit(Y, number(i++));
                for (int k = 0; k < c; ++k) visit(COLOUR, number(i++));
            }
            return at;
        }
        while (at < count) {
            const float flag = number(at);
            // A nonzero flag means the patch shares an edge with the one before, so 4 points and 2
            // colours are left out. For type 6 with three colour values a patch takes 1 + 24 + 12
            // = 37 numbers, or 1 + 16 + 6 = 23 when it shares an edge.
            const int points = (type == 6 ? 12 : 16) - (flag != 0 ? 4 : 0);
            const int colours = flag != 0 ? 2 : 4;
            const uint32_t per = static_cast<uint32_t>(1 + 2 * points + colours * c);
            if (at + per > count) break;  // a patch cut short ends the data
            uint32_t i = at;
            visit(FLAG, number(i++));
            for (int p = 0; p < points; ++p) {
                visit(X, number(i++));
                visit(Y, number(i++));
            }
            for (int k = 0; k < colours * c; ++k) visit(COLOUR, number(i++));
            at += per;
        }
        return at;
    }
};

// Needs r.high above r.low, or the division fails. The high byte goes first: 50 in the range 0 to
// 100 gives 32767, written as 7F FF.
void put16(std::vector<uint8_t>* out, float v, const Range& r) {
    const float t = std::clamp((v - r.low) / (r.high - r.low), 0.0f, 1.0f);
    const unsigned q = static_cast<unsigned>(65535.0f * t);
    out->push_back(static_cast<uint8_t>(q >> 8));
    out->push_back(static_cast<uint8_t>(q));
}

}  // namespace

bool PDFWrite_PackMesh(const ShadingRecord* shading, uint8_t** data, uint32_t* length, float* decode) {
    const PSObject& source = shading->data_source;
    if (PS_typeof(source) != PS_ARRAY && PS_typeof(source) != PS_PACKEDARRAY) {
        PS_Message("PDFWrite_RegisterShading: ", "INTERNAL ERROR");
        return false;
    }
    // With a function, a vertex carries one value, the function's input, instead of a full colour.
    const MeshWalk mesh{shading, source.value.array, source.length,
                        shading->function_count ? 1 : Shading_Components(shading)};
    Range x, y, colour;
    size_t bytes = 0;
    mesh.walk([&](Role role, float v) {
        if (role == X) x.add(v), bytes += 2;
        if (role == Y) y.add(v), bytes += 2;
        if (role == COLOUR) colour.add(v), ++bytes;
        if (role == FLAG) ++bytes;
    });
    // Not even one whole vertex or patch was found; the caller's outputs are left untouched.
    if (bytes == 0) return false;
    // Colours within 0 to 1 use that whole range, which also covers a mesh that yielded no colour
    // values. A constant outside it, say 5, gets the range 5 to 260, so byte 0 decodes back to 5.
    if (colour.low >= 0 && colour.high <= 1) {
        colour = Range{0, 1};
    } else if (colour.high == colour.low) {
        colour.high = colour.low + 255;
    }
    // A mesh with all points on one vertical or horizontal line would otherwise make put16 divide
    // by zero.
    for (Range* r : {&x, &y})
        if (r->high == r->low) r->high = r->low + 100;

    std::vector<uint8_t> packed;
    packed.reserve(bytes);
    mesh.walk([&](Role role, float v) {
        if (role == FLAG) packed.push_back(static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)));
        if (role == X) put16(&packed, v, x);
        if (role == Y) put16(&packed, v, y);
        if (role == COLOUR)
            packed.push_back(static_cast<uint8_t>(255.0f * std::clamp((v - colour.low) / (colour.high - colour.low), 0.0f, 1.0f)));
    });
    if (packed.size() != bytes) PS_Message("PDFWrite_RegisterShading: ", "Mismatched data length");
    *data = static_cast<uint8_t*>(PDFWrite_Alloc(static_cast<uint32_t>(packed.size())));
    if (!*data) return false;
    std::memcpy(*data, packed.data(), packed.size());
    *length = static_cast<uint32_t>(packed.size());
    // decode must have room for 4 + 2 * c floats. The colour components share one range, so the
    // same pair is repeated for each.
    const float ranges[4] = {x.low, x.high, y.low, y.high};
    std::copy(ranges, ranges + 4, decode);
    for (int k = 0; k < mesh.c; ++k) {
        decode[4 + 2 * k] = colour.low;
        decode[5 + 2 * k] = colour.high;
    }
    return true;
}
