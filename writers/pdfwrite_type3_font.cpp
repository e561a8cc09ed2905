// Bitmap fonts embedded as Type 3 fonts: a glyph procedure for each glyph
// the document shows, its bitmap an image mask, in glyph space of 1000
// units to the em (FontMatrix [0.001 0 0 0.001 0 0], as the font's /Widths
// and the text's TJ numbers are in thousandths of the em).
#include <cstdio>
#include <map>
#include <string>

#include "fontconv/embed/svg_font.h"
#include "fontconv/embed/svg_path_data.h"
#include "fontconv/type1/font_name_map.h"
#include "graphics/font_record.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_stream_object.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_features.h"
#include "writers/type3_glyph_capture.h"

namespace {

// The glyphs of the instances' used codes, by glyph name.
using GlyphTable = std::map<std::string, Type3Glyph>;

// The code at which the font's own Encoding holds the name, else the
// instance's code.
int code_in_font(PSDict* font, int32_t name, int code) {
    const PSObject* encoding = Font_Lookup(font, "Encoding");
    if (!encoding || PS_typeof(*encoding) != PS_ARRAY || encoding->length != 256) return code;
    if (PS_typeof(encoding->value.array[code]) == PS_NAME &&
        static_cast<int32_t>(encoding->value.array[code].value.word) == name)
        return code;
    for (int c = 0; c < 256; ++c) {
        const PSObject& e = encoding->value.array[c];
        if (PS_typeof(e) == PS_NAME && static_cast<int32_t>(e.value.word) == name) return c;
    }
    return code;
}

// The glyphs, or false when one of them cannot be captured: the font is
// then left out as a whole rather than shown with a glyph missing.
bool capture_used_glyphs(PSDict* font, PDFFontResource* const* instances, int count, float scale,
                         GlyphTable* glyphs) {
    const int32_t notdef = PS_intern(".notdef", 0);
    for (int i = 0; i < count; ++i) {
        const PDFEncoding* encoding = instances[i]->encoding;
        if (!encoding) continue;
        for (int code = 0; code < 256; ++code) {
            const int32_t name = encoding->names[code];
            if (!instances[i]->used_chars[code] || name == notdef) continue;
            const std::string text = PS_namestring(name);
            if (glyphs->count(text)) continue;
            Type3Glyph glyph;
            if (!Type3_CaptureGlyph(font, code_in_font(font, name, code), scale, &glyph)) return false;
            glyphs->emplace(text, std::move(glyph));
        }
    }
    return true;
}

void put_numbers(PSStream* s, std::initializer_list<float> numbers) {
    for (float v : numbers) PDFWrite_PutRealSp(s, v);
}

void put_hex_rows(PSStream* s, const Type3Mask& mask) {
    const int bytes = (mask.width + 7) / 8;
    for (int row = 0; row < mask.height; ++row) {
        for (int i = 0; i < bytes; ++i) PDFWrite_PutHexByte(s, mask.rows[static_cast<size_t>(row * bytes + i)]);
        PDFWrite_PutString(s, "\n");
    }
}

void union_box(const Type3Glyph& glyph, bool first, float* box) {
    for (int i = 0; i < 2; ++i) {
        if (first || glyph.bbox[i] < box[i]) box[i] = glyph.bbox[i];
        if (first || glyph.bbox[i + 2] > box[i + 2]) box[i + 2] = glyph.bbox[i + 2];
    }
}

// A glyph procedure: the advance and box (d1: the masks paint in the
// text's colour), then each mask inline.
int pdf_glyph_procedure(const Type3Glyph& glyph) {
    PDFBufferedStream stream;
    if (!PDFWrite_OpenBufferedStream(&stream)) return 0;
    PSStream* s = stream.out;
    put_numbers(s, {glyph.width, 0, glyph.bbox[0], glyph.bbox[1], glyph.bbox[2], glyph.bbox[3]});
    PDFWrite_PutString(s, "d1\n");
    for (const Type3Mask& mask : glyph.masks) {
        const Matrix& m = mask.placement;
        PDFWrite_PutString(s, "q\n");
        put_numbers(s, {m.a, m.b, m.c, m.d, m.tx, m.ty});
        PDFWrite_PutString(s, "cm\nBI\n/W ");
        PDFWrite_PutInt(s, mask.width);
        PDFWrite_PutString(s, "\n/H ");
        PDFWrite_PutInt(s, mask.height);
        PDFWrite_PutString(s, "\n/IM true\n/BPC 1\n/F /AHx\nID\n");
        put_hex_rows(s, mask);
        PDFWrite_PutString(s, ">\nEI\nQ\n");
    }
    return PDFWrite_WriteBufferedStream(&stream);
}

// The /CharProcs dictionary over the glyph procedures.
int pdf_char_procs(const GlyphTable& glyphs) {
    std::map<std::string, int> procedures;
    for (const auto& [name, glyph] : glyphs) procedures[name] = pdf_glyph_procedure(glyph);
    PSStream* s = PDFWrite.object_stream;
    const int object = PDFWrite_NewObject();
    PDFWrite_BeginObject(object);
    PDFWrite_PutString(s, "<<");
    for (const auto& [name, procedure] : procedures) {
        if (!procedure) continue;
        PDFWrite_PutString(s, "\n");
        PDFWrite_PutName(s, name.c_str());
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, procedure);
        PDFWrite_PutString(s, " 0 R");
    }
    PDFWrite_PutString(s, "\n>>\nendobj\n");
    return object;
}

// PostScript output: the font defined under its name before the
// document's fonts are made from it; its glyph procedures are the same
// masks through imagemask, whose false polarity paints the 0 samples.
void ps_font_definition(const char* ps_name, const GlyphTable& glyphs, const PDFFontResource* first,
                        const float* box) {
    PSStream* s = PDFWrite.object_stream;
    const char* name = PDFWrite_MapFontName(ps_name, 0);
    PDFWrite_PutName(s, name);
    PDFWrite_PutString(s, " 10 dict begin\n/FontType 3 def\n/FontName ");
    PDFWrite_PutName(s, name);
    PDFWrite_PutString(s, " def\n/FontMatrix [0.001 0 0 0.001 0 0] def\n/FontBBox [");
    put_numbers(s, {box[0], box[1], box[2], box[3]});
    PDFWrite_PutString(s, "] def\n/Encoding ");
    if (first->encoding) {
        PDFWrite_PutString(s, "Enc");
        PDFWrite_PutInt(s, first->encoding->object);
    } else {
        PDFWrite_PutString(s, "StandardEncoding");
    }
    PDFWrite_PutString(s, " def\n/CharProcs ");
    PDFWrite_PutInt(s, static_cast<int>(glyphs.size()) + 1);
    PDFWrite_PutString(s, " dict def\nCharProcs begin\n");
    for (const auto& [glyph_name, glyph] : glyphs) {
        PDFWrite_PutName(s, glyph_name.c_str());
        PDFWrite_PutString(s, " {");
        put_numbers(s, {glyph.width, 0, glyph.bbox[0], glyph.bbox[1], glyph.bbox[2], glyph.bbox[3]});
        PDFWrite_PutString(s, "setcachedevice\n");
        for (const Type3Mask& mask : glyph.masks) {
            const Matrix& m = mask.placement;
            PDFWrite_PutString(s, "gsave [");
            put_numbers(s, {m.a, m.b, m.c, m.d, m.tx, m.ty});
            PDFWrite_PutString(s, "] concat ");
            PDFWrite_PutInt(s, mask.width);
            PDFWrite_PutByte(s, ' ');
            PDFWrite_PutInt(s, mask.height);
            PDFWrite_PutString(s, " false [");
            PDFWrite_PutInt(s, mask.width);
            PDFWrite_PutString(s, " 0 0 ");
            PDFWrite_PutInt(s, -mask.height);
            PDFWrite_PutString(s, " 0 ");
            PDFWrite_PutInt(s, mask.height);
            PDFWrite_PutString(s, "] <\n");
            put_hex_rows(s, mask);
            PDFWrite_PutString(s, "> imagemask grestore\n");
        }
        PDFWrite_PutString(s, "} bind def\n");
    }
    PDFWrite_PutString(s, "end\n/BuildChar { exch begin Encoding exch get CharProcs exch 2 copy known\n"
                          "  { get exec } { pop pop 0 0 setcharwidth } ifelse end } bind def\n"
                          "currentdict end definefont pop\n");
}

// SVG: a font element whose glyphs are the masks' painted runs, a
// rectangle for each run of a row, in the same glyph space (1000 units to
// the em, y up, as SVG fonts have it), each carrying its text as the Type
// 1 fonts' glyphs do; (dx, dy) moves them (an accent to its letter).
void add_run(const Type3Mask& mask, int row, int from, int to, float dx, float dy, std::vector<PathElement>* path) {
    const float w = static_cast<float>(mask.width), h = static_cast<float>(mask.height);
    const float top = 1 - static_cast<float>(row) / h, bottom = 1 - static_cast<float>(row + 1) / h;
    const float corners[4][2] = {{from / w, bottom}, {to / w, bottom}, {to / w, top}, {from / w, top}};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        Matrix_Transform(&mask.placement, &x, &y);
        path->push_back({i ? PATH_LINETO : PATH_MOVETO, x + dx, y + dy});
    }
    path->push_back({PATH_CLOSEPATH, 0, 0});
}

bool paints(const Type3Mask& mask, int row, int column) {
    const uint8_t byte = mask.rows[static_cast<size_t>(row * ((mask.width + 7) / 8) + column / 8)];
    return (byte & (0x80 >> (column % 8))) == 0;
}

void add_outline(const Type3Glyph& glyph, float dx, float dy, std::vector<PathElement>* path) {
    for (const Type3Mask& mask : glyph.masks)
        for (int row = 0; row < mask.height; ++row) {
            for (int column = 0; column < mask.width;) {
                if (!paints(mask, row, column)) {
                    ++column;
                    continue;
                }
                const int from = column;
                while (column < mask.width && paints(mask, row, column)) ++column;
                add_run(mask, row, from, column, dx, dy, path);
            }
        }
}

void put_glyph(const std::string& text, const std::string& name, float advance, const std::vector<PathElement>& path) {
    PSStream* s = PDFWrite.object_stream;
    SVGWrite_GlyphStart(text, name.c_str(), advance, s);
    SVGWrite_PathData(path.data(), static_cast<int>(path.size()), s);
    PDFWrite_PutString(s, "/>\n");
}

// A letter the text reads with the accents the page sets over or under
// it: the letter's runs and each accent's, moved to its place (an accent
// of another font comes as its outline, at its place already). The text
// places them in the font's own units, `scale` of which make a unit of
// the glyph space here.
void put_composite(const GlyphTable& glyphs, const SVGCompositeGlyph& composite, float scale) {
    const auto letter = glyphs.find(PS_namestring(composite.letter));
    if (letter == glyphs.end()) return;
    const std::string letter_name = letter->first;
    std::vector<PathElement> path;
    add_outline(letter->second, 0, 0, &path);
    for (const SVGCompositeGlyph::Accent& accent : composite.accents) {
        if (!accent.outline.empty()) {
            for (const PathElement& e : accent.outline) path.push_back({e.kind, e.x * scale, e.y * scale});
            continue;
        }
        const auto mark = glyphs.find(PS_namestring(accent.glyph));
        if (mark == glyphs.end()) return;
        add_outline(mark->second, static_cast<float>(accent.dx) * scale, static_cast<float>(accent.dy) * scale, &path);
    }
    put_glyph(composite.text, letter_name, letter->second.width, path);
}

void svg_font(const GlyphTable& glyphs, PDFFontResource* const* instances, int count, float scale) {
    const PDFFontResource* font = instances[0];
    SVGFontFace face;
    face.fontName = font->ps_name;
    face.familyName = font->base_name;
    face.weight = font->weight;
    face.italic = font->italic != 0;
    SVGWrite_BeginFont(face, PDFWrite.object_stream);
    for (const auto& [name, glyph] : glyphs) {
        std::vector<PathElement> path;
        add_outline(glyph, 0, 0, &path);
        put_glyph(SVGWrite_MapGlyph(name.c_str(), font), name, glyph.width, path);
    }
    for (const SVGCompositeGlyph& composite : SVGWrite_CompositeGlyphs(instances, count))
        put_composite(glyphs, composite, scale);
    SVGWrite_EndFont(PDFWrite.object_stream);
}

}  // namespace

int PDFWrite_Type3Font(PSDict* font, PDFFontResource* const* instances, int count, PDFFontDescriptor* d) {
    if (!Font_Lookup(font, "BuildChar")) {
        PS_Message("WARNING: Inconsistent font: ", "No BuildChar");
        return 0;
    }
    if (count < 1 || instances[0]->scale == 0) return 0;
    const float scale = 1000.0f / instances[0]->scale;
    GlyphTable glyphs;
    if (!capture_used_glyphs(font, instances, count, scale, &glyphs)) return 0;
    bool first = true;
    for (const auto& [name, glyph] : glyphs) {
        if (glyph.masks.empty()) continue;
        union_box(glyph, first, d->bbox);
        first = false;
    }
    if (first) d->bbox[0] = d->bbox[1] = d->bbox[2] = d->bbox[3] = 0;
    if (PDFWrite.format == PDFWRITE_PS) {
        ps_font_definition(instances[0]->ps_name, glyphs, instances[0], d->bbox);
        d->font_file_key = "PSFont";
        return 1;
    }
    if (PDFWrite.format == PDFWRITE_SVG) {
        svg_font(glyphs, instances, count, scale);
        return 0;
    }
    d->font_file_key = PDF_TYPE3_PROCEDURES;
    return pdf_char_procs(glyphs);
}
