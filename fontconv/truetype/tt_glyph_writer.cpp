// Writes a converted glyph into glyf, loca and hmtx, with the TrueType
// instructions that hold its stems and alignment zones on the pixel grid.
#include <algorithm>
#include <vector>

#include "fontconv/truetype/t1_to_tt.h"

namespace {

// TrueType instruction opcodes used by the hint program.
constexpr uint8_t SVTCA_Y = 0x00, SVTCA_X = 0x01, MDAP_ROUND = 0x2F, MIAP_ROUND = 0x3F, ALIGNRP = 0x3C;
constexpr uint8_t IUP_Y = 0x30, IUP_X = 0x31, ROFF = 0x7A, PUSHB_1 = 0xB0, PUSHW_1 = 0xB8;
// MIRP with set rp0, minimum distance, rounding and black distance.
constexpr uint8_t MIRP_STEM = 0xFD;

// The index says which edge of a stem the point lies on: negative means no stem, 0 up to
// TT_MAX_STEMS - 1 is the edge that HintPass places first, and TT_MAX_STEMS + n is the opposite
// edge of stem n.
int32_t StemOf(const GlyphPoint& p, bool vertical) { return vertical ? p.yStem : p.xStem; }

// Compares values, not indices, so two stem records with equal position and width are hinted as
// one stem even if their cvt differs.
bool SameStem(const TTStem& a, const TTStem& b) { return a.pos == b.pos && a.width == b.width; }

// One pass over the points: every stem edge is placed, the other points
// on it aligned, then the opposite edge set at the stem width from it.
void HintPass(TTFFont* font, TTFTable* glyf, const GlyphPoint* points, int32_t count, bool vertical) {
    // Horizontal stems are held along y and vertical stems along x, hence the crossed names.
    const TTStem* stems = vertical ? TTConv.hStems : TTConv.vStems;
    // Marks points that already have an instruction, so that none is moved twice in one pass.
    std::vector<bool> done(size_t(count), false);
    bool introduced = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t s = StemOf(points[i], vertical);
        // Points on an opposite edge never start a stem; they are placed only from a first-edge
        // point, and one without such a partner is left to the final IUP.
        if (s < 0 || s >= TT_MAX_STEMS || done[size_t(i)]) continue;
        // The axis instruction is held back until a stem turns up, so a pass without stems adds no
        // bytes.
        if (!introduced) {
            TTF_PutByte(glyf, vertical ? SVTCA_Y : SVTCA_X);
            introduced = true;
        }
        const TTStem& stem = stems[s];
        TTF_PushValue(font, i);
        // The interpreter pops the cvt index before the point, so the point is pushed first.
        // Without a cvt entry the point is rounded where it lies. Both instructions make it
        // reference point rp0, which ALIGNRP below aligns to.
        if (vertical && stem.cvt >= 0) {
            TTF_PushValue(font, stem.cvt);
            TTF_PutByte(glyf, MIAP_ROUND);
        } else {
            TTF_PutByte(glyf, MDAP_ROUND);
        }
        // Starting after i is enough: an earlier point on this edge would have been the starting
        // point itself and marked i as done.
        for (int32_t j = i + 1; j < count; ++j) {
            int32_t t = StemOf(points[j], vertical);
            if (done[size_t(j)] || t < 0 || t >= TT_MAX_STEMS || !SameStem(stems[t], stem)) continue;
            TTF_PushValue(font, j);
            TTF_PutByte(glyf, ALIGNRP);
            done[size_t(j)] = true;
        }
        // The opposite edge is searched from 0, because its points may come before i in the
        // outline.
        int32_t k = 0;
        auto onOppositeEdge = [&](int32_t j) {
            int32_t t = StemOf(points[j], vertical);
            return !done[size_t(j)] && t >= TT_MAX_STEMS && SameStem(stems[t - TT_MAX_STEMS], stem);
        };
        while (k < count && !onOppositeEdge(k)) ++k;
        if (k < count) {
            TTF_PushValue(font, k);
            TTF_PushValue(font, TTF_CVTIndex(stem.width));
            // MIRP moves rp0 to point k, so the ALIGNRPs that follow act on the opposite edge. The
            // first edge must therefore be fully aligned before this instruction.
            TTF_PutByte(glyf, MIRP_STEM);
            done[size_t(k)] = true;
            for (int32_t j = k + 1; j < count; ++j) {
                if (!onOppositeEdge(j)) continue;
                TTF_PushValue(font, j);
                TTF_PutByte(glyf, ALIGNRP);
                done[size_t(j)] = true;
            }
        }
        done[size_t(i)] = true;
    }
}

}  // namespace

// Appends to the glyf slot directly, so that table must exist before the first push. A value up to
// 255 takes the two-byte form, a larger one three bytes: 40 becomes B0 28, 300 becomes B8 01 2C.
void TTF_PushValue(TTFFont* font, int32_t value) {
    TTFTable* glyf = font->slots[TTF_SLOT_GLYF];
    if (value >= 256) {
        TTF_PutByte(glyf, PUSHW_1);
        TTF_PutUShort(glyf, uint32_t(value));
    } else {
        TTF_PutByte(glyf, PUSHB_1);
        TTF_PutByte(glyf, uint32_t(value));
    }
}

// Returns the index of the glyph written. contourEnds needs contourCount + 1 entries: the leading
// ones go out as the contours' last point indices, the extra one is the point count. Contours of 4
// and 3 points give 3, 6, 7.
int32_t MakeTTF_Glyph(TTFFont* font, int32_t contourCount, const int32_t* contourEnds, const GlyphPoint* points,
                      int32_t advanceWidth) {
    TTConversion& c = TTConv;
    int32_t count = contourCount > 0 ? contourEnds[contourCount] : 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    if (count > 0) {
        xMin = xMax = points[0].x;
        yMin = yMax = points[0].y;
        for (int32_t i = 1; i < count; ++i) {
            xMin = std::min(xMin, points[i].x), xMax = std::max(xMax, points[i].x);
            yMin = std::min(yMin, points[i].y), yMax = std::max(yMax, points[i].y);
        }
    }
    c.glyphBox[0] = xMin, c.glyphBox[1] = yMin, c.glyphBox[2] = xMax, c.glyphBox[3] = yMax;
    c.glyphHasOutline = count > 0;
    c.xMin = std::min(c.xMin, xMin), c.yMin = std::min(c.yMin, yMin);
    c.xMax = std::max(c.xMax, xMax), c.yMax = std::max(c.yMax, yMax);
    // maxPoints is kept one above the largest point count: a glyph of 40 points raises it to 41.
    if (count >= c.maxPoints) c.maxPoints = count + 1;
    if (contourCount >= c.maxContours) c.maxContours = contourCount;

    TTFTable* loca = TTF_SlotTable(font, TTF_SLOT_LOCA, TTF_Tag("loca"));
    TTFTable* glyf = TTF_SlotTable(font, TTF_SLOT_GLYF, TTF_Tag("glyf"));
    TTFTable* hmtx = TTF_SlotTable(font, TTF_SLOT_HMTX, TTF_Tag("hmtx"));
    // The counter advances on each return path, so no glyph index is handed out twice.
    if (!loca || !glyf || !hmtx) return c.glyphCount++;
    TTF_PutUShort(hmtx, uint32_t(advanceWidth));
    // The left side bearing is the outline's xMin; a negative one keeps its two's complement bits,
    // so -20 is stored as FFEC.
    TTF_PutUShort(hmtx, uint32_t(xMin));
    while (glyf->length % 4) TTF_PutByte(glyf, 0);
    // The offset is taken after padding and before any glyph byte: with 10 bytes in glyf it is 12.
    // An empty glyph adds nothing, so the next glyph records the same offset, which is how
    // TrueType marks a glyph without outline.
    TTF_PutULong(loca, glyf->length);
    if (count == 0) return c.glyphCount++;

    TTF_PutUShort(glyf, uint32_t(contourCount));
    TTF_PutUShort(glyf, uint32_t(xMin)), TTF_PutUShort(glyf, uint32_t(yMin));
    TTF_PutUShort(glyf, uint32_t(xMax)), TTF_PutUShort(glyf, uint32_t(yMax));
    for (int32_t i = 0; i < contourCount; ++i) TTF_PutUShort(glyf, uint32_t(contourEnds[i]));
    if (!c.processHints) {
        TTF_PutUShort(glyf, 1);
        TTF_PutByte(glyf, ROFF);
    } else {
        // The instruction length is known only after both passes, so a zero is reserved here and
        // patched. With lengthAt 24 and a final length of 60, size is 60 - 24 - 2 = 34.
        uint32_t lengthAt = glyf->length;
        TTF_PutUShort(glyf, 0);
        HintPass(font, glyf, points, count, true);
        HintPass(font, glyf, points, count, false);
        // IUP must follow both passes, since it shifts the untouched points between those the
        // passes have moved.
        TTF_PutByte(glyf, IUP_Y);
        TTF_PutByte(glyf, IUP_X);
        int32_t size = int32_t(glyf->length - lengthAt - 2);
        TTF_PatchUShort(glyf, lengthAt, uint32_t(size));
        c.maxInstructions = std::max(c.maxInstructions, size);
    }
    // One flag per point (on-curve bit only), then x and y deltas as
    // 16-bit values.
    for (int32_t i = 0; i < count; ++i) TTF_PutByte(glyf, points[i].flag ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) TTF_PutUShort(glyf, uint32_t(points[i].x - (i ? points[i - 1].x : 0)));
    for (int32_t i = 0; i < count; ++i) TTF_PutUShort(glyf, uint32_t(points[i].y - (i ? points[i - 1].y : 0)));
    return c.glyphCount++;
}
