/*
 * Turns TrueType glyphs held in a Type 42 font into path segments and reports their advance
 * widths. The font bytes arrive as a list of strings that T42Source_Read presents as one
 * continuous range. T42_ReadTables must run after the strings are added and before glyphs are
 * drawn, because it fills the offsets and metrics that the drawing code reads from T42Font.
 * T42_DrawGlyph fetches a glyph's bytes, then draws its contours or recurses through its
 * components. Glyph data that cannot be used is replaced by a box, so a damaged font still yields
 * marks and a width.
 */
#include "graphics/type42.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/report.h"

// Stores the pointer and copies no bytes, so the string must outlive the source. An odd length
// drops the last byte, which Type 42 treats as padding: 7 bytes count as 6, and 1 byte counts as
// an empty piece.
void T42Source_AddString(T42Source* source, const uint8_t* bytes, size_t length) {
    if (length % 2 == 1) --length;
    source->pieces.push_back(bytes);
    source->lengths.push_back(length);
    source->total += length;
}

// Copies a range that may span several pieces. With pieces of 4 and 6 bytes, offset 3 and length 3
// take one byte from the first piece and two from the second. A range past the total fails before
// out is touched.
bool T42Source_Read(const T42Source* source, size_t offset, uint8_t* out, size_t length) {
    // Subtracting from total, once offset is known to fit, avoids the overflow that offset +
    // length could have.
    if (offset > source->total || length > source->total - offset) return false;
    size_t piece = 0;
    while (piece < source->pieces.size() && offset >= source->lengths[piece]) offset -= source->lengths[piece++];
    while (length > 0 && piece < source->pieces.size()) {
        size_t take = source->lengths[piece] - offset;
        if (take > length) take = length;
        std::memcpy(out, source->pieces[piece] + offset, take);
        out += take;
        length -= take;
        // Just the first piece is entered part way; later ones are copied from their start.
        offset = 0;
        ++piece;
    }
    return length == 0;
}

// Big-endian read that yields 0 when either byte lies outside the buffer, so a caller that must
// tell a real zero from missing data checks the range itself.
uint16_t Stream_GetU16(const uint8_t* bytes, size_t length, size_t position) {
    if (position + 2 > length) return 0;
    return static_cast<uint16_t>(bytes[position] << 8 | bytes[position + 1]);
}

// The halves are bounds-checked separately: with 3 bytes at position 0, the high half is read and
// the low half becomes 0.
uint32_t Stream_GetU32(const uint8_t* bytes, size_t length, size_t position) {
    return static_cast<uint32_t>(Stream_GetU16(bytes, length, position)) << 16 |
           Stream_GetU16(bytes, length, position + 2);
}

// The low 14 bits are an unsigned fraction and the top two a signed whole part from -2 to 1. For
// 0xE000 that is 0.5 + -1 = -0.5; for 0x6000 it is 0.5 + 1 = 1.5.
float F2Dot14_ToFloat(int16_t v) {
    return static_cast<float>(v & 0x3FFF) / 16384.0f + static_cast<float>(v >> 14);
}

namespace {

// A failed read leaves the zeroed buffer as it was, so a field beyond the font data reads as 0.
// T42_ReadTables and glyph_data rely on this instead of testing each field.
uint32_t read_u32(const T42Source* s, size_t offset) {
    uint8_t b[4] = {0, 0, 0, 0};
    T42Source_Read(s, offset, b, 4);
    return Stream_GetU32(b, 4, 0);
}
uint16_t read_u16(const T42Source* s, size_t offset) {
    uint8_t b[2] = {0, 0};
    T42Source_Read(s, offset, b, 2);
    return Stream_GetU16(b, 2, 0);
}

// The format must consume exactly one long, as %lX and %ld do.
void report_value(const char* text, const char* format, long value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, format, value);
    Graphics_Report(text, digits);
}

// The on-curve bit and the coordinate encodings of a simple glyph's flags.
enum : uint8_t {
    // X_SAME and Y_SAME change meaning with the short bit: beside it they give the sign of a
    // one-byte delta, without it they say the coordinate repeats and has no bytes.
    ON_CURVE = 0x01, X_SHORT = 0x02, Y_SHORT = 0x04, REPEAT = 0x08, X_SAME = 0x10, Y_SAME = 0x20,
};
// Component flags of a composite glyph.
enum : uint16_t {
    ARG_1_AND_2_ARE_WORDS = 0x01, ARGS_ARE_XY_VALUES = 0x02, WE_HAVE_A_SCALE = 0x08, MORE_COMPONENTS = 0x20,
    WE_HAVE_AN_X_AND_Y_SCALE = 0x40, WE_HAVE_A_TWO_BY_TWO = 0x80,
};

// A point in font units, with the component offset and transform already applied.
struct GlyphPoint {
    int32_t x, y;
    bool on;
};

// Reads one coordinate array (x or y) of a simple glyph; false when the
// data ends early.
bool read_coordinates(const uint8_t* g, size_t length, size_t* pos, const uint8_t* flags, int n, uint8_t short_bit,
                      uint8_t same_bit, int32_t* out) {
    // The array holds deltas, so value carries the running position from point to point. Short
    // deltas of +10 and then -3 give 10 and 7.
    int32_t value = 0;
    for (int i = 0; i < n; ++i) {
        if (flags[i] & short_bit) {
            if (*pos >= length) return false;
            int32_t delta = g[(*pos)++];
            // A short delta is an unsigned magnitude; the same bit set means positive.
            value += (flags[i] & same_bit) ? delta : -delta;
        } else if (!(flags[i] & same_bit)) {
            if (*pos + 2 > length) return false;
            value += static_cast<int16_t>(Stream_GetU16(g, length, *pos));
            *pos += 2;
        }
        out[i] = value;
    }
    return true;
}

void curve(const PathBuilder& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    Path_CurveTo(b, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                 static_cast<float>(x3), static_cast<float>(y3), 0);
}

// The run q[0..k-1] of off-curve points between p0 and e as cubics.
void off_curve_run(const PathBuilder& b, const GlyphPoint& p0, const GlyphPoint* q, int k, const GlyphPoint& e) {
    // One control point is a plain quadratic, and a cubic with controls two thirds of the way from
    // each end to q[0] traces the same curve, apart from integer truncation.
    if (k == 1) {
        curve(b, (p0.x + 2 * q[0].x) / 3, (p0.y + 2 * q[0].y) / 3, (e.x + 2 * q[0].x) / 3, (e.y + 2 * q[0].y) / 3, e.x,
              e.y);
        return;
    }
    // Two control points are joined into one cubic instead of two. It still passes through the
    // midpoint of q[0] and q[1]: for p0=0, q=30 and 60, e=90, the controls are 40 and 50, and the
    // cubic's middle is (0 + 120 + 150 + 90) / 8 = 45.
    if (k == 2) {
        curve(b, (4 * q[0].x - p0.x) / 3, (4 * q[0].y - p0.y) / 3, (4 * q[1].x - e.x) / 3, (4 * q[1].y - e.y) / 3,
              e.x, e.y);
        return;
    }
    // Between two neighbouring off-curve points TrueType implies an on-curve point at their
    // midpoint. From three points up, the run is split there into k cubics.
    auto mid_x = [&](int i) { return (q[i].x + q[i + 1].x) / 2; };
    auto mid_y = [&](int i) { return (q[i].y + q[i + 1].y) / 2; };
    curve(b, (p0.x + 2 * q[0].x) / 3, (p0.y + 2 * q[0].y) / 3, (5 * q[0].x + q[1].x) / 6, (5 * q[0].y + q[1].y) / 6,
          mid_x(0), mid_y(0));
    // Inner pieces run from one midpoint to the next. A control two thirds of the way from the
    // midpoint to q[i] reduces to (5 * q[i] + neighbour) / 6.
    for (int i = 1; i < k - 1; ++i)
        curve(b, (q[i - 1].x + 5 * q[i].x) / 6, (q[i - 1].y + 5 * q[i].y) / 6, (5 * q[i].x + q[i + 1].x) / 6,
              (5 * q[i].y + q[i + 1].y) / 6, mid_x(i), mid_y(i));
    curve(b, (q[k - 2].x + 5 * q[k - 1].x) / 6, (q[k - 2].y + 5 * q[k - 1].y) / 6, (e.x + 2 * q[k - 1].x) / 3,
          (e.y + 2 * q[k - 1].y) / 3, e.x, e.y);
}

// Draws points first to last, both included. At the top of the loop p[i - 1] is the current point,
// which lets off_curve_run take it as its start.
void draw_contour(const PathBuilder& b, const GlyphPoint* p, int first, int last) {
    Path_MoveTo(b, static_cast<float>(p[first].x), static_cast<float>(p[first].y), 0);
    int i = first + 1;
    while (i <= last) {
        if (p[i].on) {
            Path_LineTo(b, static_cast<float>(p[i].x), static_cast<float>(p[i].y), 0);
            ++i;
            continue;
        }
        int run_end = i;
        while (run_end <= last && !p[run_end].on) ++run_end;
        // A run that reaches the end of the contour curves back to its first point.
        const GlyphPoint& e = run_end <= last ? p[run_end] : p[first];
        off_curve_run(b, p[i - 1], p + i, run_end - i, e);
        // The on-curve point that ended the run was drawn as the curve's end, so it is skipped
        // here.
        i = run_end + 1;
    }
    Path_ClosePath(b);
}

// Glyph bytes of index into data: from GlyphDirectory or loca/glyf.
// Returns 1 with the bytes, 0 for an empty glyph, -1 to draw the box.
int glyph_data(const T42Font* f, int32_t index, std::vector<uint8_t>* data) {
    // A GlyphDirectory takes precedence over loca and glyf. A string found there with no bytes is
    // an empty glyph, not an error.
    if (f->directory_lookup) {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        switch (f->directory_lookup(f->directory_context, index, &bytes, &length)) {
        case T42DirectoryGlyph::Absent: Graphics_Report("WARNING: ", "No glyph in GlyphDirectory"); return -1;
        case T42DirectoryGlyph::NotString: Graphics_Report("WARNING: ", "Not a string in GlyphDirectory"); return -1;
        case T42DirectoryGlyph::Found: break;
        }
        if (length == 0) return 0;
        data->assign(bytes, bytes + length);
        return 1;
    }
    // Offset 0 stands for a missing table, since the start of the font is taken by its table
    // directory.
    if (f->loca_offset == 0 || f->glyf_offset == 0) {
        Graphics_Report("WARNING: ", "There is no loca or glyf table");
        return -1;
    }
    uint32_t start, end;
    // The short format stores offsets halved. Entries 10 and 25 for a glyph and its successor give
    // bytes 20 to 50, a length of 30.
    if (f->index_to_loc_format == 0) {
        start = 2u * read_u16(f->source, f->loca_offset + 2u * static_cast<uint32_t>(index));
        end = 2u * read_u16(f->source, f->loca_offset + 2u * static_cast<uint32_t>(index) + 2);
    } else {
        start = read_u32(f->source, f->loca_offset + 4u * static_cast<uint32_t>(index));
        end = read_u32(f->source, f->loca_offset + 4u * static_cast<uint32_t>(index) + 4);
    }
    // Equal offsets mark a glyph without an outline, such as a space. Descending offsets also end
    // here, which keeps the unsigned subtraction below from wrapping.
    if (end <= start) return 0;
    // loca is what the file claims: a glyph lies within glyf, and glyf
    // within the bytes the font really holds, or nothing is allocated.
    const size_t held = f->source->total > f->glyf_offset ? f->source->total - f->glyf_offset : 0;
    // A glyf length of 0 or one larger than the bytes held falls back to the bytes held.
    const size_t glyf_end = f->glyf_length > 0 && f->glyf_length < held ? f->glyf_length : held;
    if (end > glyf_end) {
        Graphics_Report("WARNING: ", "Glyph data beyond the glyf table");
        return -1;
    }
    data->resize(end - start);
    if (!T42Source_Read(f->source, size_t{f->glyf_offset} + start, data->data(), data->size())) {
        Graphics_Report("WARNING: ", "Glyph data beyond the end of sfnts");
        return -1;
    }
    return 1;
}

// Draws the components of a composite glyph; false when its data is broken.
bool draw_composite(const T42Font* f, const PathBuilder& b, const std::vector<uint8_t>& g, int32_t dx, int32_t dy,
                    int depth) {
    // Component records start after the 10-byte glyph header of contour count and bounding box.
    size_t n = g.size(), pos = 10;
    const uint8_t* d = g.data();
    // Seeded so that the first record is read; after that each record says whether another
    // follows.
    uint16_t flags = MORE_COMPONENTS;
    while (flags & MORE_COMPONENTS) {
        if (pos + 4 > n) return false;
        flags = Stream_GetU16(d, n, pos);
        int32_t component = Stream_GetU16(d, n, pos + 2);
        pos += 4;
        int32_t arg1, arg2;
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            if (pos + 4 > n) return false;
            arg1 = static_cast<int16_t>(Stream_GetU16(d, n, pos));
            arg2 = static_cast<int16_t>(Stream_GetU16(d, n, pos + 2));
            pos += 4;
        } else {
            if (pos + 2 > n) return false;
            arg1 = static_cast<int8_t>(d[pos]);
            arg2 = static_cast<int8_t>(d[pos + 1]);
            pos += 2;
        }
        // Without a scale this stays the identity, and the offset scaling below then leaves the
        // arguments unchanged.
        float t[4] = {1, 0, 0, 1};
        int values = (flags & WE_HAVE_A_TWO_BY_TWO) ? 4 : (flags & WE_HAVE_AN_X_AND_Y_SCALE) ? 2
                     : (flags & WE_HAVE_A_SCALE)                                       ? 1 : 0;
        if (pos + 2u * static_cast<size_t>(values) > n) return false;
        auto f2 = [&](int i) { return F2Dot14_ToFloat(static_cast<int16_t>(Stream_GetU16(d, n, pos + 2u * i))); };
        if (values == 1) t[0] = t[3] = f2(0);
        if (values == 2) { t[0] = f2(0); t[3] = f2(1); }
        if (values == 4) { t[0] = f2(0); t[1] = f2(1); t[2] = f2(2); t[3] = f2(3); }
        pos += 2u * static_cast<size_t>(values);
        int32_t cx = arg1, cy = arg2;
        if (flags & ARGS_ARE_XY_VALUES) {
            // The offset is scaled the way Apple's rasteriser scales it.
            float m = std::abs(t[0]) > std::abs(t[1]) ? std::abs(t[0]) : std::abs(t[1]);
            // A pure scale of 0.5 is not doubled, so an offset of 100 becomes 50. In a 45-degree
            // rotation the entries are all about 0.7071 in size, so the factor doubles to about
            // 1.414 and 100 becomes 141.
            if (std::abs(std::abs(t[0]) - std::abs(t[2])) <= 33.0f / 65536.0f) m *= 2;
            float s = std::abs(t[2]) > std::abs(t[3]) ? std::abs(t[2]) : std::abs(t[3]);
            if (std::abs(std::abs(t[2]) - std::abs(t[3])) <= 33.0f / 65536.0f) s *= 2;
            cx = static_cast<int32_t>(m * static_cast<float>(arg1));
            cy = static_cast<int32_t>(s * static_cast<float>(arg2));
        }
        bool identity = values == 0;
        // Offsets add up through the nesting, and depth + 1 lets T42_DrawGlyph stop the recursion.
        // The component's own width is ignored. Components drawn before a broken record stay in
        // the path.
        T42_DrawGlyph(f, b, component, dx + cx, dy + cy, identity ? nullptr : t, depth + 1);
    }
    return true;
}

}  // namespace

// Odd versions and values are reported, yet reading goes on. A table that is absent leaves its
// fields in T42Font as they were.
void T42_ReadTables(T42Font* f) {
    const T42Source* s = f->source;
    uint32_t version = read_u32(s, 0);
    if (version != 0x00010000) report_value("Unknown TTF version: ", "%lX", static_cast<long>(version));
    int32_t tables = static_cast<int16_t>(read_u16(s, 4));
    for (int32_t i = 0; i < tables; ++i) {
        // The directory has a 12-byte header and 16-byte records of tag, checksum, offset and
        // length, so record 2 starts at byte 44.
        size_t record = 12 + 16u * static_cast<size_t>(i);
        uint8_t tag[4] = {0, 0, 0, 0};
        if (!T42Source_Read(s, record, tag, 4)) break;
        uint32_t offset = read_u32(s, record + 8), length = read_u32(s, record + 12);
        if (!std::memcmp(tag, "loca", 4)) { f->loca_offset = offset; f->loca_length = length; }
        else if (!std::memcmp(tag, "glyf", 4)) { f->glyf_offset = offset; f->glyf_length = length; }
        else if (!std::memcmp(tag, "hmtx", 4)) { f->hmtx_offset = offset; f->hmtx_length = length; }
        else if (!std::memcmp(tag, "hhea", 4)) f->hhea_offset = offset;
        else if (!std::memcmp(tag, "head", 4)) f->head_offset = offset;
        else if (!std::memcmp(tag, "maxp", 4)) f->maxp_offset = offset;
    }
    // The tables are read after the whole directory, as its records may come in any order. maxp
    // comes before hhea because the metrics count is checked against num_glyphs.
    if (f->maxp_offset) f->num_glyphs = read_u16(s, f->maxp_offset + 4);
    if (f->head_offset) {
        uint32_t h = f->head_offset;
        if (read_u32(s, h) != 0x00010000)
            report_value("T42-WARNING: Strange version of Head table - ", "%lX", static_cast<long>(read_u32(s, h)));
        if (read_u32(s, h + 12) != 0x5F0F3CF5)
            report_value("T42-WARNING: Strange Magic number = ", "%lX", static_cast<long>(read_u32(s, h + 12)));
        f->units_per_em = read_u16(s, h + 18);
        f->index_to_loc_format = static_cast<int16_t>(read_u16(s, h + 50));
        if (f->index_to_loc_format != 0 && f->index_to_loc_format != 1)
            report_value("T42-WARNING: Strange Loca Format  = ", "%ld", f->index_to_loc_format);
    }
    if (f->hhea_offset) {
        if (read_u32(s, f->hhea_offset) != 0x00010000)
            report_value("T42-WARNING: Strange version of Hhea table - ", "%lX",
                         static_cast<long>(read_u32(s, f->hhea_offset)));
        f->number_of_hmetrics = read_u16(s, f->hhea_offset + 34);
        if (f->number_of_hmetrics < 1 || f->number_of_hmetrics > f->num_glyphs)
            report_value("T42-WARNING: Strange numberOfHMetrics = ", "%ld", f->number_of_hmetrics);
    }
    // A font without a usable em would divide by zero in every caller.
    if (f->units_per_em <= 0) f->units_per_em = 1000;
}

// Returns the width in font units. Glyphs past the last full metric share its width: with 3
// metrics, index 10 reads entry 2, at byte 8 of hmtx.
int32_t T42_AdvanceWidth(const T42Font* f, int32_t index) {
    if (f->hmtx_offset == 0 || f->number_of_hmetrics < 1) return 0;
    if (index >= f->number_of_hmetrics) index = f->number_of_hmetrics - 1;
    return read_u16(f->source, f->hmtx_offset + 4u * static_cast<uint32_t>(index));
}

// The steps go up, right and down by one em and then close, a square when taken as relative moves.
// The em is returned to serve as the box's advance.
int32_t T42_NotdefBox(const T42Font* f, const PathBuilder& b) {
    float em = static_cast<float>(f->units_per_em);
    Path_MoveTo(b, 0, 0, 1);
    Path_LineTo(b, 0, em, 1);
    Path_LineTo(b, em, 0, 1);
    Path_LineTo(b, 0, -em, 1);
    Path_ClosePath(b);
    return f->units_per_em;
}

// The caller must pass at least the 10 header bytes and a positive contour count. Everything is
// parsed before the first contour is drawn, so broken data produces the box alone and no partial
// outline.
void T42_DrawSimpleGlyph(const T42Font* f, const PathBuilder& b, const uint8_t* g, size_t length, int32_t dx,
                         int32_t dy, const float* t) {
    int contours = static_cast<int16_t>(Stream_GetU16(g, length, 0));
    size_t pos = 10;
    if (pos + 2u * static_cast<size_t>(contours) + 2 > length) {
        T42_NotdefBox(f, b);
        return;
    }
    std::vector<int> ends(static_cast<size_t>(contours));
    int points = 0;
    for (int c = 0; c < contours; ++c) {
        ends[static_cast<size_t>(c)] = Stream_GetU16(g, length, pos);
        pos += 2;
        // End points must rise: a contour of no points, or one reaching
        // back into its predecessor, is broken data.
        if (ends[static_cast<size_t>(c)] < points) {
            T42_NotdefBox(f, b);
            return;
        }
        // Ends of 3 and 7 give contours 0 to 3 and 4 to 7, hence 8 points; ends of 3 and 3 fail,
        // as 3 is below the 4 already counted.
        points = ends[static_cast<size_t>(c)] + 1;
    }
    if (points > T42_MAX_POINTS) {
        Graphics_Report("WARNING: ", "Too many points in a TrueType glyph");
        T42_NotdefBox(f, b);
        return;
    }
    // A skip past the end of the data is caught by the check on the first flag below.
    pos += 2 + Stream_GetU16(g, length, pos);  // the instructions
    std::vector<uint8_t> flags(static_cast<size_t>(points));
    for (int i = 0; i < points;) {
        if (pos >= length) { T42_NotdefBox(f, b); return; }
        uint8_t flag = g[pos++];
        flags[static_cast<size_t>(i++)] = flag;
        if (flag & REPEAT) {
            if (pos >= length) { T42_NotdefBox(f, b); return; }
            // The count is of extra copies, so a count of 3 covers four points. Copies beyond the
            // last point are dropped, which keeps the write inside flags.
            for (int r = g[pos++]; r > 0 && i < points; --r) flags[static_cast<size_t>(i++)] = flag;
        }
    }
    std::vector<int32_t> xs(static_cast<size_t>(points)), ys(static_cast<size_t>(points));
    // The x array is stored whole before the y array, so both calls share pos and must run in this
    // order.
    if (!read_coordinates(g, length, &pos, flags.data(), points, X_SHORT, X_SAME, xs.data()) ||
        !read_coordinates(g, length, &pos, flags.data(), points, Y_SHORT, Y_SAME, ys.data())) {
        T42_NotdefBox(f, b);
        return;
    }
    std::vector<GlyphPoint> p(static_cast<size_t>(points));
    for (size_t i = 0; i < p.size(); ++i) {
        float x = static_cast<float>(xs[i]), y = static_cast<float>(ys[i]);
        // The offset is added after the transform and is not scaled by it; draw_composite has
        // already scaled it. Results are truncated towards zero.
        if (t)
            p[i] = GlyphPoint{static_cast<int32_t>(t[0] * x + t[2] * y + static_cast<float>(dx)),
                              static_cast<int32_t>(t[1] * x + t[3] * y + static_cast<float>(dy)), false};
        else
            p[i] = GlyphPoint{xs[i] + dx, ys[i] + dy, false};
        p[i].on = (flags[i] & ON_CURVE) != 0;
    }
    int first = 0;
    for (int c = 0; c < contours; ++c) {
        int last = ends[static_cast<size_t>(c)];
        if (last >= first) draw_contour(b, p.data(), first, last);
        first = last + 1;
    }
}

// Returns the advance of index itself, whatever its components are, and returns it even when the
// outline is empty or replaced by a box. An index outside the font has no metric, so it gets the
// box's em instead.
int32_t T42_DrawGlyph(const T42Font* f, const PathBuilder& b, int32_t index, int32_t dx, int32_t dy,
                      const float* transform, int depth) {
    if (index < 0 || index >= f->num_glyphs) return T42_NotdefBox(f, b);
    // Ends the recursion when a composite glyph refers to itself, directly or through others.
    if (depth > T42_MAX_COMPOSITE_DEPTH) {
        Graphics_Report("WARNING: ", "TrueType components nest too deep");
        T42_NotdefBox(f, b);
        return T42_AdvanceWidth(f, index);
    }
    std::vector<uint8_t> g;
    int got = glyph_data(f, index, &g);
    // Fewer than 10 bytes cannot hold the glyph header.
    if (got < 0 || (got > 0 && g.size() < 10)) {
        T42_NotdefBox(f, b);
    } else if (got > 0) {
        int contours = static_cast<int16_t>(Stream_GetU16(g.data(), g.size(), 0));
        // A negative contour count marks a composite glyph; a count of 0 draws nothing but still
        // has a width.
        if (contours < 0) {
            if (!draw_composite(f, b, g, dx, dy, depth)) {
                Graphics_Report("WARNING: ", "Broken TrueType composite glyph");
                T42_NotdefBox(f, b);
            }
        } else if (contours > 0) {
            T42_DrawSimpleGlyph(f, b, g.data(), g.size(), dx, dy, transform);
        }
    }
    return T42_AdvanceWidth(f, index);
}
