// PDF and PostScript text objects: BT, Tf, Tm, Td and TJ arrays whose
// numbers absorb the small gaps the show engine leaves between runs.
#include "writers/pdfwrite_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_deferred_paint.h"
#include "writers/svg_features.h"

PDFTextState PDFWrite_Text;

namespace {

// A run starts a new array when it is further than this (text space) from
// where the previous one ended.
constexpr float TJ_JOIN_LIMIT = 32.0f;

// Text belongs to a page: between pages the content stream is the
// document file itself.
bool document_open() { return PDFWrite.next_object && PDFWrite.content_stream && PDFWrite.buffer_file >= 0; }

PSStream* content() { return PDFWrite.content_stream; }

// A x B with A applied first (PostScript order).
Matrix product(const Matrix& A, const Matrix& B) {
    return Matrix{static_cast<float>(static_cast<double>(A.a) * B.a + static_cast<double>(A.b) * B.c),
                  static_cast<float>(static_cast<double>(A.a) * B.b + static_cast<double>(A.b) * B.d),
                  static_cast<float>(static_cast<double>(A.c) * B.a + static_cast<double>(A.d) * B.c),
                  static_cast<float>(static_cast<double>(A.c) * B.b + static_cast<double>(A.d) * B.d),
                  0, 0};
}

// The text matrix of the current font: font size 1 in text space is the
// font's em (1 / unit size glyph units) in points.
Matrix pdf_text_matrix() {
    const GState& g = PS_GState;
    const float k = (g.font && g.font->units != 0 ? 1.0f / g.font->units : 1000.0f) * PDFWRITE_POINTS_PER_UNIT;
    Matrix m = product(g.font_matrix, g.CTM);
    m.a *= k;
    m.b *= k;
    m.c *= k;
    m.d *= k;
    float tx = g.font_matrix.tx, ty = g.font_matrix.ty;
    Matrix_DTransform(&g.CTM, &tx, &ty);
    m.tx = tx * PDFWRITE_POINTS_PER_UNIT;
    m.ty = ty * PDFWRITE_POINTS_PER_UNIT;
    return m;
}

bool same_matrix(const Matrix& a, const Matrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void begin_text_object() {
    PDFTextState& t = PDFWrite_Text;
    PDFWrite_PutString(content(), "BT\n");
    t.object_open = true;
    t.position[0] = t.position[1] = 0;
    Matrix_Identity(&t.matrix);
}

void select_font_resource() {
    PDFTextState& t = PDFWrite_Text;
    t.font = PDFWrite_RegisterFont(PS_GState.font);
    if (!t.font) return;
    t.font->used = 1;
    if (PDFWrite.format == PDFWRITE_SVG) return;
    PDFWrite_PutString(content(), "/F");
    PDFWrite_PutInt(content(), t.font->number);
    PDFWrite_PutString(content(), " 1 Tf\n");
}

// A device point in points, in the text space of the current matrix.
void to_text_space(float x, float y, float* out_x, float* out_y) {
    *out_x = x * PDFWRITE_POINTS_PER_UNIT;
    *out_y = y * PDFWRITE_POINTS_PER_UNIT + PDFWrite_PageHeight();
    Matrix_IDTransform(&PDFWrite_Text.matrix, out_x, out_y);
}

// Where a viewer ends the run in text space: the font's own widths (its
// /Widths, as written: rounded) from the start, else the show engine's
// advance.
float run_end(float px, const unsigned char* bytes, int length, float dx, float dy) {
    const PDFFontResource* font = PDFWrite_Text.font;
    if (font && font->has_glyph_widths) {
        int64_t sum = 0;
        for (int i = 0; i < length; ++i) sum += font->written_widths[bytes[i]];
        return px + static_cast<float>(static_cast<double>(sum) / 1000.0);
    }
    const GState& g = PS_GState;
    float ax = dx, ay = dy;
    Matrix_DTransform(&g.CTM, &ax, &ay);
    float end_x, end_y;
    to_text_space(g.point[0] + ax, g.point[1] + ay, &end_x, &end_y);
    return end_x;
}

}  // namespace

void PDFWrite_ResetText() {
    PDFWrite_Text = PDFTextState{};
    SVGWrite_ForgetWaitingPaint();
    Matrix_Identity(&PDFWrite_Text.matrix);
}

void PDFWrite_CloseTextArray() {
    if (!PDFWrite_Text.array_open || PDFWrite.format == PDFWRITE_SVG) return;
    PDFWrite_PutString(content(), "]TJ\n");
    PDFWrite_Text.array_open = false;
}

void PDFWrite_EndText() {
    PDFTextState& t = PDFWrite_Text;
    if (!document_open()) return;
    if (PDFWrite.format == PDFWRITE_SVG) {
        SVGWrite_CloseTextRun();
        SVGWrite_CloseLink();
        if (t.object_open) PDFWrite_PutString(content(), "</text>\n");
        SVGWrite_WriteWaitingPaint(content());
    } else {
        if (t.array_open) PDFWrite_PutString(content(), "]TJ\n");
        if (t.object_open) PDFWrite_PutString(content(), "ET\n");
    }
    t.array_open = t.object_open = false;
}

void PDFWrite_SetFontRun() {
    PDFTextState& t = PDFWrite_Text;
    PDFWrite_SyncClip();
    if (PDFWrite.format == PDFWRITE_SVG) {
        SVGWrite_FontChange();
    } else if (!t.object_open) {
        begin_text_object();
    } else {
        PDFWrite_CloseTextArray();
    }
    select_font_resource();
}

int PDFWrite_SelectFont() {
    if (document_open()) PDFWrite_SetFontRun();
    return 1;
}

int PDFWrite_TextOut(float, float, const char* bytes, int length, float dx, float dy) {
    if (document_open() && bytes && length > 0)
        PDFWrite_ShowText(reinterpret_cast<const unsigned char*>(bytes), length, dx, dy);
    return 1;
}

void PDFWrite_PutShowBytes(const unsigned char* bytes, int length) {
    PDFFontResource* font = PDFWrite_Text.font;
    if (font)
        for (int i = 0; i < length; ++i) font->used_chars[bytes[i]] = 1;
    PDFWrite_PutTextBytes(bytes, length);
}

void PDFWrite_ShowText(const unsigned char* bytes, int length, float dx, float dy) {
    PDFTextState& t = PDFWrite_Text;
    PSStream* s = content();
    if (dx == 0 && dy == 0)
        PS_Message("WARNING: no string width: ", std::string(reinterpret_cast<const char*>(bytes), length).c_str());
    if (PDFWrite.format == PDFWRITE_SVG) {
        SVGWrite_TextOut(bytes, length, dx, dy);
        return;
    }
    PDFWrite_SyncClip();
    PDFWrite_SetColors(2);
    if (!t.object_open) {
        begin_text_object();
        select_font_resource();
    }
    const Matrix m = pdf_text_matrix();
    if (!same_matrix(m, t.matrix)) {
        PDFWrite_CloseTextArray();
        float values[6];
        Matrix_ToValues(m, values);
        for (float v : values) PDFWrite_PutRealSp(s, v);
        PDFWrite_PutString(s, "Tm\n");
        t.matrix = m;
        t.position[0] = t.position[1] = 0;
    }
    const GState& g = PS_GState;
    float px, py;
    to_text_space(g.point[0], g.point[1], &px, &py);
    if (t.array_open && std::fabs(py - t.array_y) <= 0.0001f && std::fabs(t.array_end_x - px) <= TJ_JOIN_LIMIT) {
        PDFWrite_PutLong(s, static_cast<long>((t.array_end_x - px) * 1000.0f));
    } else {
        PDFWrite_CloseTextArray();
        if (px != t.position[0] || py != t.position[1]) {
            PDFWrite_PutRealSp(s, px - t.position[0]);
            PDFWrite_PutRealSp(s, py - t.position[1]);
            PDFWrite_PutString(s, "Td\n");
            t.position[0] = px;
            t.position[1] = py;
        }
        PDFWrite_PutByte(s, '[');
        t.array_open = true;
        t.array_y = py;
    }
    t.array_end_x = run_end(px, bytes, length, dx, dy);
    PDFWrite_PutShowBytes(bytes, length);
}
