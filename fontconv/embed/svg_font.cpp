/*
 * Writes a Type 1 font as an SVG font element by running charstrings into the path of the graphics
 * state and printing that path as the d attribute. SVGWrite_DumpFont checks the dictionary, fills
 * Subset, sets up the glyph matrix between gsave and grestore, and has PutGlyph and PutComposite
 * write their elements between SVGWrite_BeginFont and SVGWrite_EndFont. Subset and PS_GState are
 * shared by the whole process, so one dump has to finish before the next begins.
 */
#include "fontconv/embed/svg_font.h"

#include "fontconv/embed/svg_path_data.h"
#include "fontconv/type1/font_subset.h"
#include "graphics/font_charpath.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/pdfwrite_output.h"

namespace {

// Subset state of the font being dumped; the record is large.
FontSubset Subset;

// Gives the first missing part as the end of the warning, or null for a complete font. Private has
// to prove a dictionary before Subrs is looked up in it; Encoding and Subrs need only be present.
const char* MissingPart(PSDict* font) {
    PSObject* charStrings = FontSubset_Lookup(font, "CharStrings");
    if (!charStrings || PS_typeof(*charStrings) != PS_DICT) return "No CharStrings";
    if (!FontSubset_Lookup(font, "Encoding")) return "No Encoding";
    PSObject* priv = FontSubset_Lookup(font, "Private");
    if (!priv || PS_typeof(*priv) != PS_DICT) return "No Private";
    if (!FontSubset_Lookup(priv->value.dict, "Subrs")) return "No Subrs";
    return nullptr;
}

// "_A_Times" gives "Times"; "_AB_Times" stays whole, because its third character is no underscore.
std::string Family(const std::string& family) {
    // Fonts renamed for uniqueness carry a "_X_" prefix.
    if (family.size() >= 3 && family[0] == '_' && family[2] == '_') return family.substr(3);
    return family;
}

// value is markup already: escaped text or character references.
void PutAttribute(PSStream* out, const char* name, const std::string& value) {
    PDFWrite_PutString(out, name);
    PDFWrite_PutString(out, "=\"");
    PDFWrite_PutString(out, value.c_str());
    // The blank at the end parts this attribute from the one the caller writes next.
    PDFWrite_PutString(out, "\" ");
}

void PutGlyph(PSDict* font, const SVGFontFace& face, const Matrix& glyphSpace, int32_t name, PSStream* out) {
    PS_newpath();
    PS_moveto(0, 0, 0);
    // Nothing has gone to out yet, so a charstring that fails leaves no half-written element
    // behind.
    if (Font_CharPath(font, &glyphSpace, nullptr, 0, name) != 0) return;
    const PathDescriptor& path = PS_GState.path;
    int32_t count = path.count;
    // A moveto at the end starts no segment and is left out. A path of one moveto alone keeps it.
    if (count > 1 && path.elements[count - 1].kind == PATH_MOVETO) --count;
    const std::string text = face.glyphText ? face.glyphText(font, name) : std::string();
    size_t length = 0;
    const char* glyph = PS_nametext(name, &length);
    // Font_CharPath leaves the current point at the end of the advance, so its x is the glyph's
    // width.
    SVGWrite_GlyphStart(text, std::string(glyph ? glyph : "", glyph ? length : 0).c_str(), PS_GState.point[0], out);
    SVGWrite_PathData(path.elements, count, out);
    PDFWrite_PutString(out, "/>\n");
}

// The letter's outline and its accents' moved to their places, with the
// letter's advance.
void PutComposite(PSDict* font, const Matrix& glyphSpace, const SVGCompositeGlyph& glyph, PSStream* out) {
    PS_newpath();
    PS_moveto(0, 0, 0);
    if (Font_CharPath(font, &glyphSpace, nullptr, 0, glyph.letter) != 0) return;
    // Read now, because each accent drawn below moves the current point again.
    const float advance = PS_GState.point[0];
    for (const SVGCompositeGlyph::Accent& accent : glyph.accents) {
        if (!accent.outline.empty()) continue;
        // SVGWrite_DumpFont has set the CTM to identity, so dx and dy pass through as glyph units.
        PS_moveto(static_cast<float>(accent.dx), static_cast<float>(accent.dy), 0);
        // One failing accent drops the whole composite, not just its own mark.
        if (Font_CharPath(font, &glyphSpace, nullptr, 0, accent.glyph) != 0) return;
    }
    const PathDescriptor& path = PS_GState.path;
    int32_t count = path.count;
    if (count > 1 && path.elements[count - 1].kind == PATH_MOVETO) --count;
    // Copied out of the graphics state so that the ready-made outlines can be added behind the
    // drawn ones.
    std::vector<PathElement> outline(path.elements, path.elements + count);
    for (const SVGCompositeGlyph::Accent& accent : glyph.accents)
        outline.insert(outline.end(), accent.outline.begin(), accent.outline.end());
    size_t length = 0;
    const char* name = PS_nametext(glyph.letter, &length);
    SVGWrite_GlyphStart(glyph.text, std::string(name ? name : "", name ? length : 0).c_str(), advance, out);
    SVGWrite_PathData(outline.data(), static_cast<int32_t>(outline.size()), out);
    PDFWrite_PutString(out, "/>\n");
}

}  // namespace

int SVGWrite_DumpFont(PSDict* font, const SVGFontFace& face, PSStream* out) {
    PS_Message("SVGWrite: Dump font: ", face.fontName.c_str());
    if (const char* missing = MissingPart(font)) {
        PS_Message("SVG-WARNING: Inconsistent font: ", missing);
        return 0;
    }
    // The record still holds the marks and buffers of the font dumped before, so it is reset
    // before it is filled.
    FontSubset_Reset(&Subset, FONT_SUBSET_PDF_BUFFER);
    FontSubset_Fill(&Subset, font);
    SVGWrite_BeginFont(face, out);

    // Glyph units: the font's matrix scaled by units-per-em, on a device
    // of identity.
    PS_gsave();
    Matrix_Identity(&PS_GState.CTM);
    Matrix glyphSpace;
    Matrix_Identity(&glyphSpace);
    // With [0.001 0 0 0.001 0 0] and 1000 units per em the product is the identity, so a
    // charstring's 500 stays 500; with 2048 units it becomes 1024.
    if (PSObject* m = FontSubset_Lookup(font, "FontMatrix"); m && PS_typeof(*m) == PS_ARRAY && m->length == 6) {
        float v[6];
        for (int i = 0; i < 6; ++i) {
            const PSObject& e = m->value.array[i];
            // FontMatrix may mix integers and reals; an element of another type counts as 0.
            v[i] = PS_typeof(e) == PS_INTEGER ? float(e.value.integer) : PS_typeof(e) == PS_REAL ? e.value.real : 0;
        }
        glyphSpace = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    Matrix_Scale(&glyphSpace, float(face.unitsPerEm), float(face.unitsPerEm));
    PSDict* charStrings = Subset.CharStrings;
    PS_dictinorder(charStrings);
    for (int32_t i = charStrings->length - 1; i >= 0; --i) {
        const PSDictEntry& e = charStrings->entries[i];
        // Glyphs are keyed by name, so integer keys are passed over along with the entries that
        // lack the used mark.
        if (PS_key_is_int(e.key) || !UsedMark_Test(e.value)) continue;
        PutGlyph(font, face, glyphSpace, int32_t(e.key), out);
    }
    for (const SVGCompositeGlyph& glyph : face.composites) PutComposite(font, glyphSpace, glyph, out);
    PS_grestore();
    SVGWrite_EndFont(out);
    return 0;
}

void SVGWrite_BeginFont(const SVGFontFace& face, PSStream* out) {
    PDFWrite_PutString(out, "  <font horiz-adv-x=\"1000\">\n    <font-face ");
    // The prefix is cut before the name is turned into markup, so the test sees the plain
    // characters.
    PutAttribute(out, "font-family", SVGWrite_Markup(Family(face.familyName)));
    PutAttribute(out, "font-weight", std::to_string(face.weight));
    PDFWrite_PutString(out, "font-style=\"");
    PDFWrite_PutString(out, face.italic ? "italic" : "normal");
    PDFWrite_PutString(out, "\"\n      units-per-em=\"");
    PDFWrite_PutReal(out, face.unitsPerEm);
    PDFWrite_PutString(out, "\">\n    </font-face>\n");
}

// Leaves the element open. The text goes out untouched because it is markup already, while the
// name is plain and has to pass through SVGWrite_Markup.
void SVGWrite_GlyphStart(const std::string& text, const char* name, double advance, PSStream* out) {
    PDFWrite_PutString(out, "    <glyph ");
    if (!text.empty())
        PutAttribute(out, "unicode", text);
    else
        PutAttribute(out, "name", SVGWrite_Markup(name));
    PDFWrite_PutString(out, "horiz-adv-x=\"");
    PDFWrite_PutReal(out, advance);
    PDFWrite_PutString(out, "\" ");
}

void SVGWrite_EndFont(PSStream* out) {
    // Neither this glyph nor the missing glyph has an advance of its own, so both take the 1000
    // set on the font element.
    PDFWrite_PutString(out, "    <glyph unicode=\" \" d=\"M0,0\"/>\n");
    PDFWrite_PutString(out, "    <missing-glyph><path d=\"M0,0h200v200h-200z\"/></missing-glyph>\n");
    PDFWrite_PutString(out, "  </font>\n");
}
