/*
 * Keeps the colours and the clip of the written page in step with PS_GState, writing operators
 * when they differ from what was last written. PDFWrite_SetColors compares with the tracked
 * colours, PDFWrite_SyncClip with a copy of the last clip. A new clip leaves the old one through
 * PDFWrite_GRestore and enters through PDFWrite_GSave, which also carry the tracked state along.
 * For SVG the clip shapes go to object_stream as definitions, while the groups that use them go to
 * content_stream.
 */
#include "writers/pdfwrite_paint.h"

#include <algorithm>
#include <cstring>

#include "graphics/drivers/driver_params.h"
#include "graphics/gstate.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"
#include "writers/pdfwrite_text.h"

namespace {

static_assert(PDFWRITE_CLIP_WORK >= CLIP_BUFFER_SIZE, "the written clip holds any clip path");

bool svg() { return PDFWrite.format == PDFWRITE_SVG; }

struct Components {
    int count;  // 1 gray, 3 RGB, 4 CMYK
    float v[4];
};

Components current_components() {
    const PDFWriteSettings& p = PDFWrite_Settings;
    float r, g, b;
    Color_GetRGB(&r, &g, &b);
    if (p.PDF_NegativeImage) {
        r = 1 - r;
        g = 1 - g;
        b = 1 - b;
    }
    if (p.PDF_CMYKOutput) {
        Components cmyk{4, {}};
        // The original CMYK values serve just when the colour space has them and nothing is
        // inverted, as the inversion above works on RGB. Otherwise the part common to c, m and y
        // moves into k: RGB 0.2 0.4 0.6 gives 0.8 0.6 0.4, so k is 0.4 and the rest 0.4 0.2 0.
        if (p.PDF_NegativeImage || PS_GState.color_space.family[0] != CS_DEVICECMYK) {
            const float c = 1 - r, m = 1 - g, y = 1 - b, k = std::min({c, m, y});
            cmyk.v[0] = c - k;
            cmyk.v[1] = m - k;
            cmyk.v[2] = y - k;
            cmyk.v[3] = k;
        } else {
            PS_currentcmykcolor(&cmyk.v[0], &cmyk.v[1], &cmyk.v[2], &cmyk.v[3]);
        }
        return cmyk;
    }
    // Three equal parts are written as one gray number.
    if (r != g || g != b) return Components{3, {r, g, b, 0}};
    return Components{1, {r, 0, 0, 0}};
}

// operators: {gray, rgb, cmyk}, " g\n" " rg\n" " k\n" for the fill.
void write_color(const Components& c, const char* const operators[3]) {
    PSStream* s = PDFWrite.content_stream;
    for (int i = 0; i < c.count; ++i) {
        PDFWrite_PutReal(s, c.v[i]);
        // No blank after the last number, because the operator strings begin with one.
        if (i + 1 < c.count) PDFWrite_PutByte(s, ' ');
    }
    PDFWrite_PutString(s, operators[c.count == 1 ? 0 : c.count == 3 ? 1 : 2]);
}

void write_point(PSStream* s, const PathElement& e) {
    PDFWrite_PutRealSp(s, PDFWrite_X(e.x));
    PDFWrite_PutRealSp(s, PDFWrite_Y(e.y));
}

// The clip path in PDF operators; an empty group still gets a current
// point, since "W n" needs a path.
void write_pdf_clip(const PathElement* e, int n) {
    PSStream* s = PDFWrite.content_stream;
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        switch (e[i].kind) {
        case PATH_MOVETO:
        case PATH_LINETO:
        case PATH_CURVE_CONTROL:
        case PATH_CURVE_END:
            write_point(s, e[i]);
            // Control points are written without an operator; the "c" after the curve's end point
            // takes all three points.
            if (e[i].kind == PATH_MOVETO) PDFWrite_PutString(s, "m\n");
            if (e[i].kind == PATH_LINETO) PDFWrite_PutString(s, "l\n");
            if (e[i].kind == PATH_CURVE_END) PDFWrite_PutString(s, "c\n");
            drawn = true;
            break;
        case PATH_CLOSEPATH:
            PDFWrite_PutString(s, "h\n");
            drawn = true;
            break;
        case PATH_CLIP_NONZERO:
        case PATH_CLIP_EVENODD:
            if (!drawn) PDFWrite_PutString(s, "0 0 m ");
            PDFWrite_PutString(s, e[i].kind == PATH_CLIP_NONZERO ? "W n\n" : "W* n\n");
            // "n" ends the path, so the next group has to bring its own point. Each further group
            // narrows the clip left by those before it.
            drawn = false;
            break;
        }
    }
}

void open_svg_clip_path(PSStream* defs) {
    PDFWrite_PutString(defs, "  <clipPath id=\"Clip");
    PDFWrite_PutInt(defs, PDFWrite.svg_clip_counter);
    PDFWrite_PutString(defs, "\">\n    <path d=\"");
}

}  // namespace

// PDF measures y up from the bottom of the page, SVG down from the top. With a page height of 792,
// y = -1000 becomes 720 in PDF and 72 in SVG.
float PDFWrite_Y(float y) { return svg() ? -y * 0.072f : y * 0.072f + PDFWrite_PageHeight(); }

void PDFWrite_ResetTracked() {
    PDFTrackedState& t = PDFWrite.tracked;
    t = PDFTrackedState{};
    t.line_width = 1.0f;
    t.miter_limit = 10.0f;
    // A page starts out black. In a negative export black is what white turns into, so white
    // counts as the colour already set.
    t.fill = t.stroke = PDFWrite_Settings.PDF_NegativeImage ? 0xFFFFFFu : 0u;
    PDFWrite.saved = t;
}

// Bit 2 of which asks for the fill colour, bit 1 for the stroke colour. An open text array is
// closed first, since a colour operator can't stand inside it; SVG output is left alone.
void PDFWrite_SetColors(int which) {
    if (svg() || !PDFWrite.content_stream) return;
    static const char* const fill_ops[3] = {" g\n", " rg\n", " k\n"};
    static const char* const stroke_ops[3] = {" G\n", " RG\n", " K\n"};
    const PackedColor packed = PS_GState.color;
    PDFTrackedState& t = PDFWrite.tracked;
    if ((which & 2) && packed != t.fill) {
        PDFWrite_CloseTextArray();
        write_color(current_components(), fill_ops);
        t.fill = packed;
    }
    if ((which & 1) && packed != t.stroke) {
        PDFWrite_CloseTextArray();
        write_color(current_components(), stroke_ops);
        t.stroke = packed;
    }
}

void PDFWrite_GSave() {
    // q and Q are not allowed inside a text object.
    PDFWrite_EndText();
    PDFWriteState& w = PDFWrite;
    if (svg()) {
        SVGWrite_CloseLink();
        // Counted up before use, so the group names the clip path that open_svg_clip_path defines
        // next under the same number.
        ++w.svg_clip_counter;
        PDFWrite_PutString(w.content_stream, "<g clip-path=\"url(#Clip");
        PDFWrite_PutInt(w.content_stream, w.svg_clip_counter);
        PDFWrite_PutString(w.content_stream, ")\">\n");
        ++w.svg_group_depth;
    } else {
        PDFWrite_PutString(w.content_stream, "q\n");
    }
    // There is one saved copy, not a stack: a second PDFWrite_GSave replaces it.
    w.saved = w.tracked;
}

void PDFWrite_GRestore() {
    PDFWrite_EndText();
    PDFWriteState& w = PDFWrite;
    if (svg()) {
        SVGWrite_CloseLink();
        // Closes all open groups at once, since a clip of several parts opened one for each.
        for (; w.svg_group_depth > 0; --w.svg_group_depth) PDFWrite_PutString(w.content_stream, "</g>\n");
    } else {
        PDFWrite_PutString(w.content_stream, "Q\n");
    }
    // Q brings back the colours and line settings from before the clip; without this the tracked
    // values would be wrong and needed operators would be skipped.
    w.tracked = w.saved;
}

// Writes one clipPath for each part of the clip, a part ending at its clip marker. open_group is
// called before each definition and must advance svg_clip_counter, or two parts would share an id.
// Because the groups nest, the parts intersect. When box is given it receives the bounds of all
// points, control points included.
void SVGWrite_ClipGroups(const PathElement* e, int last, float* box, void (*open_group)()) {
    PSStream* defs = PDFWrite.object_stream;
    // The box starts inside out, so the first point sets all four sides.
    if (box) box[0] = box[1] = 1e30f, box[2] = box[3] = -1e30f;
    open_group();
    open_svg_clip_path(defs);
    for (int i = 0; i <= last; ++i) {
        const PathElement& p = e[i];
        if (p.kind <= PATH_CURVE_END) {
            if (p.kind == PATH_MOVETO) PDFWrite_PutByte(defs, 'M');
            if (p.kind == PATH_LINETO) PDFWrite_PutByte(defs, 'L');
            // One C serves both control points and the end point, so the second control point gets
            // no letter.
            if (p.kind == PATH_CURVE_CONTROL && (i == 0 || e[i - 1].kind != PATH_CURVE_CONTROL))
                PDFWrite_PutByte(defs, 'C');
            const float x = PDFWrite_X(p.x), y = PDFWrite_Y(p.y);
            PDFWrite_PutRealSp(defs, x);
            PDFWrite_PutRealSp(defs, y);
            if (box) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        } else if (p.kind == PATH_CLOSEPATH) {
            PDFWrite_PutByte(defs, 'Z');
        } else {
            // Closes the path data and leaves the clip-rule value open; the quote of the next
            // string ends it.
            if (p.kind == PATH_CLIP_EVENODD) PDFWrite_PutString(defs, "\" clip-rule=\"evenodd");
            PDFWrite_PutString(defs, "\"/>\n  </clipPath>\n");
            if (i < last) {
                open_group();
                open_svg_clip_path(defs);
            }
        }
    }
    // A path without a marker at its end still has its definition open here.
    if (last >= 0 && !Path_IsMarker(e[last].kind)) PDFWrite_PutString(defs, "\"/>\n  </clipPath>\n");
}

void PDFWrite_SyncClip() {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object || !w.content_stream) return;
    const PathDescriptor& clip = PS_GState.clip;
    if (clip.count <= 0) {
        if (w.clip_count > 0) PDFWrite_GRestore();
        w.clip_count = 0;
        return;
    }
    const size_t bytes = static_cast<size_t>(clip.count) * sizeof(PathElement);
    // An unchanged clip costs nothing. A changed one can't be widened in place, so the old state
    // is restored before the new clip is set.
    if (w.clip_count == clip.count && std::memcmp(w.clip_work, clip.elements, bytes) == 0) return;
    if (w.clip_count > 0) PDFWrite_GRestore();
    std::memcpy(w.clip_work, clip.elements, bytes);
    w.clip_count = clip.count;
    if (svg()) {
        SVGWrite_ClipGroups(clip.elements, clip.count - 1, nullptr, PDFWrite_GSave);
    } else {
        PDFWrite_GSave();
        write_pdf_clip(clip.elements, clip.count);
    }
}
