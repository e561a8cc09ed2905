// The registry of font resources and encodings.
#include <cmath>
#include <cstring>
#include <string>

#include "fontconv/type1/glyph_width.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

namespace {

int32_t notdef_id() { return PS_intern(".notdef", 0); }

// << /Type /Encoding /Differences [ code /name /name ... ] >>: a code is
// written only where the names stop following each other.
void write_pdf_encoding(const PDFEncoding* e) {
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_BeginObject(e->object);
    PDFWrite_PutString(s, "<< /Type /Encoding\n/Differences [");
    const int32_t notdef = notdef_id();
    int previous = -2;
    // Counted here: the content stream's lines run beside this object's.
    int line = 13;
    for (int code = 0; code < 256; ++code) {
        if (e->names[code] == notdef) continue;
        if (code != previous + 1) {
            const std::string number = " " + std::to_string(code);
            PDFWrite_PutString(s, number.c_str());
            line += static_cast<int>(number.size());
        }
        previous = code;
        const char* name = PS_namestring(e->names[code]);
        PDFWrite_PutName(s, name);
        line += 1 + static_cast<int>(std::strlen(name));
        if (line > 60) {
            PDFWrite_PutString(s, "\n");
            line = 0;
        }
    }
    PDFWrite_PutString(s, "] >>\nendobj\n");
}

// /Enc<n> [ all 256 names ] def, lines kept below 80 characters.
void write_ps_encoding(const PDFEncoding* e) {
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_PutString(s, "/Enc");
    PDFWrite_PutInt(s, e->object);
    PDFWrite_PutString(s, " [");
    int line = 6 + static_cast<int>(std::to_string(e->object).size());
    for (int code = 0; code < 256; ++code) {
        const char* name = PS_namestring(e->names[code]);
        const int length = 1 + static_cast<int>(std::strlen(name));
        if (line + length >= 80) {
            PDFWrite_PutString(s, "\n");
            line = 0;
        }
        PDFWrite_PutName(s, name);
        line += length;
    }
    PDFWrite_PutString(s, "] def\n");
}

// A device text font's face name as a font family: a leading "_X_" is
// dropped and every other "_" becomes "-".
char* base_name_of(const FontRecord* r, const char* ps_name) {
    if (r->kind != FONT_DEVICE || !r->face_name) return PDFWrite_CopyText(ps_name);
    std::string name = r->face_name;
    if (name.size() >= 3 && name[0] == '_' && name[2] == '_') name.erase(0, 3);
    for (char& c : name)
        if (c == '_') c = '-';
    return PDFWrite_CopyText(name.c_str());
}

// A record made inside a save level may be taken away by a restore before
// the end of the document: its widths are copied.
const int32_t* widths_of(const FontRecord* r) {
    if (!r->widths) return nullptr;
    if (r->header.save_level == 0) return r->widths;
    auto* copy = static_cast<int32_t*>(PDFWrite_AllocArray(256, sizeof(int32_t)));
    if (copy) std::memcpy(copy, r->widths, 256 * sizeof(int32_t));
    return copy;
}

// The font's own widths: those its Type 1 glyph programs declare, else the
// record's. The record's may be rounded to device pixels (dvips gives its
// fonts Metrics in pixels, and the show engine keeps to them); a viewer
// spaces a run's glyphs by /Widths, which must be the font program's.
void glyph_widths_of(const FontRecord* r, const PDFEncoding* encoding, PDFFontResource* f) {
    f->has_glyph_widths = r->widths != nullptr;
    const int32_t notdef = notdef_id();
    for (int code = 0; code < 256; ++code) {
        f->glyph_widths[code] = r->widths ? static_cast<float>(r->widths[code] * (1000.0 / 65536.0)) : 0.0f;
        float width = 0;
        const int32_t name = encoding ? encoding->names[code] : notdef;
        if (name != notdef && Type1_GlyphWidth(r->dict, name, &width)) {
            f->glyph_widths[code] = static_cast<float>(width * static_cast<double>(r->units) * 1000.0);
            f->has_glyph_widths = true;
        }
        f->written_widths[code] = static_cast<int32_t>(std::lround(f->glyph_widths[code]));
    }
}

// The resource `r` was registered as last time, when its Encoding is still
// that array with those elements and its name is still that name: a page
// selects its few fonts again and again, and gathering and comparing the
// encoding's names for each selection was a twentieth of a long export.
// An element stored again since, even the same name, takes the search.
PDFFontResource* registered_before(const FontRecord* r, const PSObject* e, const char* name) {
    if (r->glyph_cache_id == 0 || !e || (PS_typeof(*e) != PS_ARRAY && PS_typeof(*e) != PS_PACKEDARRAY) ||
        e->length != 256)
        return nullptr;
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next) {
        if (f->record_id != r->glyph_cache_id) continue;
        const bool same = f->encoding_elements && f->encoding_array == e->value.array &&
                          std::memcmp(f->encoding_elements, e->value.array, 256 * sizeof(PSObject)) == 0 &&
                          std::strcmp(f->ps_name, name) == 0;
        return same ? f : nullptr;
    }
    return nullptr;
}

// Records are known by their glyph cache id; a record is remembered by
// one resource at a time.
PDFFontResource* remember_record(PDFFontResource* f, const FontRecord* r, const PSObject* array) {
    for (PDFFontResource* other = PDFWrite.fonts; other; other = other->next)
        if (other->record_id == r->glyph_cache_id) other->record_id = 0;
    f->record_id = r->glyph_cache_id;
    f->encoding_array = nullptr;
    if (!array || !f->encoding || array->length != 256 ||
        (PS_typeof(*array) != PS_ARRAY && PS_typeof(*array) != PS_PACKEDARRAY))
        return f;
    if (!f->encoding_elements)
        f->encoding_elements = static_cast<PSObject*>(PDFWrite_AllocArray(256, sizeof(PSObject)));
    if (f->encoding_elements) {
        std::memcpy(f->encoding_elements, array->value.array, 256 * sizeof(PSObject));
        f->encoding_array = array->value.array;
    }
    return f;
}

PDFEncoding* encoding_of(PSDict* font, const char* name) {
    PSObject* e = Font_Lookup(font, "Encoding");
    if (!e) {
        PS_Message("ERROR: There is no Encoding in font: ", name);
        return nullptr;
    }
    if (PS_typeof(*e) != PS_ARRAY && PS_typeof(*e) != PS_PACKEDARRAY) {
        PS_Message("ERROR: Invalid type of Encoding in font: ", name);
        return nullptr;
    }
    if (e->length != 256) {
        PS_Message("ERROR: Invalid size of Encoding in font: ", name);
        return nullptr;
    }
    return PDFWrite_RegisterEncoding(*e);
}

}  // namespace

void PDFWrite_ResetFonts() {
    SVGWrite_ForgetFontNotes();
    PDFWrite.fonts = nullptr;
    PDFWrite.font_count = 0;
    PDFWrite.encodings = nullptr;
}

PDFEncoding* PDFWrite_RegisterEncoding(const PSObject& array) {
    int32_t names[256];
    const int32_t notdef = notdef_id();
    for (uint32_t code = 0; code < 256; ++code) {
        const PSObject* element = code < array.length ? &array.value.array[code] : nullptr;
        names[code] = element && PS_typeof(*element) == PS_NAME ? static_cast<int32_t>(element->value.word) : notdef;
    }
    for (PDFEncoding* e = PDFWrite.encodings; e; e = e->next)
        if (std::memcmp(e->names, names, sizeof names) == 0) return e;
    auto* e = static_cast<PDFEncoding*>(PDFWrite_Alloc(sizeof(PDFEncoding)));
    if (!e) return nullptr;
    std::memcpy(e->names, names, sizeof names);
    e->object = PDFWrite_NewObject();
    e->next = PDFWrite.encodings;
    PDFWrite.encodings = e;
    if (PDFWrite.format == PDFWRITE_PDF)
        write_pdf_encoding(e);
    else if (PDFWrite.format == PDFWRITE_PS)
        write_ps_encoding(e);
    return e;
}

PDFFontResource* PDFWrite_RegisterFont(FontRecord* r) {
    if (!r || !r->dict) {
        PS_Message("Invalid FID", nullptr);
        return nullptr;
    }
    const char* name = Font_GetName(r->dict);
    const std::string ps_name = name ? name : "";
    const PSObject* array = Font_Lookup(r->dict, "Encoding");
    if (PDFFontResource* f = registered_before(r, array, ps_name.c_str())) return f;
    PDFEncoding* encoding = encoding_of(r->dict, ps_name.c_str());
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next)
        if (f->encoding == encoding && ps_name == f->ps_name) return remember_record(f, r, array);

    auto* f = static_cast<PDFFontResource*>(PDFWrite_Alloc(sizeof(PDFFontResource)));
    if (!f) return nullptr;
    f->ps_name = PDFWrite_CopyText(ps_name.c_str());
    f->base_name = base_name_of(r, ps_name.c_str());
    if (!f->ps_name || !f->base_name) return nullptr;
    f->number = PDFWrite.font_count++;
    f->object = PDFWrite_NewObject();
    f->encoding = encoding;
    f->widths = widths_of(r);
    glyph_widths_of(r, encoding, f);
    if (!r->widths) PS_Message("PDFWrite ERROR: No metrics of font: ", f->ps_name);
    f->scale = r->units != 0 ? 1.0f / r->units : 1000.0f;
    const bool device = r->kind == FONT_DEVICE;
    f->weight = device ? r->device[FONT_WEIGHT] : 400;
    f->italic = device ? r->device[FONT_ITALIC] : 0;
    f->next = PDFWrite.fonts;
    PDFWrite.fonts = f;
    PS_Message("PDFWrite: Register font: ", f->ps_name);
    return remember_record(f, r, array);
}

void PDFWrite_BeginPageFonts() {
    SVGWrite_ForgetFontNotes();
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next) {
        f->used = 0;
        if (PDFWrite.format == PDFWRITE_SVG) std::memset(f->used_chars, 0, sizeof f->used_chars);
    }
}

void PDFWrite_WritePageFontResources(PSStream* s) {
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next) {
        if (!f->used) continue;
        PDFWrite_PutString(s, "/F");
        PDFWrite_PutInt(s, f->number);
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, f->object);
        PDFWrite_PutString(s, " 0 R\n");
    }
}
