// Font resources of a document: one "/F<n>" resource per distinct pair of
// PostScript font name and encoding, each distinct encoding written once,
// and at the end the font dictionaries with the embedded font programs.
//
// Every record lives in the writer's pool and goes with the document.
#pragma once

#include <cstdint>

#include "graphics/font_record.h"
#include "ps/stream.h"

struct PDFEncoding {
    PDFEncoding* next;
    int object;       // the /Encoding object (PDF) or the Enc<n> array (PostScript)
    int cmap;         // the ToUnicode CMap object, 0 = none
    int32_t names[256];  // glyph name ids; entries that are no names are .notdef
};

struct PDFFontResource {
    PDFFontResource* next;
    int number;   // "/F" + number
    int object;   // the font dictionary, reserved at registration
    int used;     // used on this page; "done" while the dictionaries are written
    PDFEncoding* encoding;  // or none
    const int32_t* widths;  // 256 advances in 1/65536 of the unit size, or none
    // The font's own advances in 1/1000 of text space, for /Widths and for
    // where a viewer ends a run; valid when has_glyph_widths.
    float glyph_widths[256];
    // The same rounded as /Widths writes them.
    int32_t written_widths[256];
    bool has_glyph_widths;
    uint8_t used_chars[256];
    float scale;  // 1 / the font record's unit size
    char* base_name;
    int weight;
    int italic;
    char* ps_name;
    // The font record it was last registered for (its glyph cache id, never
    // given to another record), that record's Encoding array and a copy of
    // the array's elements then: a record registered again with the same
    // array holding the same elements is this resource without the search.
    uint64_t record_id;
    const PSObject* encoding_array;
    PSObject* encoding_elements;
};

// The resource of a font record, made current (and created on first use);
// none after "Invalid FID" when the record has no font dictionary.
PDFFontResource* PDFWrite_RegisterFont(FontRecord* record);
// The encoding record of a 256-element array of names, shared by equal
// arrays; the first registration writes it to the document.
PDFEncoding* PDFWrite_RegisterEncoding(const PSObject& array);
// Forgets every resource and encoding: a new document.
void PDFWrite_ResetFonts();
// Clears every resource's used-on-this-page flag (and, for SVG, its used
// characters).
void PDFWrite_BeginPageFonts();
// "/F<n> <object> 0 R" of every resource used on the page.
void PDFWrite_WritePageFontResources(PSStream* s);
// The font dictionaries with their embedded programs: page_mode 1 for an
// SVG page, 0 at the end of a PDF or PostScript document.
int PDFWrite_FontDicts(int page_mode);
// The ToUnicode CMaps of every encoding without one (PDF): 1, or 0 when
// the glyph maps could not be obtained.
int PDFWrite_ToUnicode();
// Whether the encoding's glyphs are named by their codes ("a" and the
// code, as in LaTeX's picture-mode fonts line10 and lcircle10, whose codes
// 128 and up repeat some of them under other codes, and a space): pieces
// of lines, arrows and circles, no characters. The names are
// ZapfDingbats' too, whose encoding places them elsewhere (a1 at 33).
bool PDFWrite_NamedByCodes(const PDFEncoding* e);

// The font_file_key of a Type 3 font: its program is a /CharProcs
// dictionary, and its font dictionary has no descriptor.
constexpr const char* PDF_TYPE3_PROCEDURES = "CharProcs";

// What the embedding of one font program writes into its descriptor.
struct PDFFontDescriptor {
    // "FontFile", "FontFile2", "FontFile3", PDF_TYPE3_PROCEDURES or "PSFont"
    const char* font_file_key;
    float cap_height, x_height, ascent, descent, stem_v, stem_h;
    float bbox[4];
    uint32_t subset_tag;        // 0 when the program is no subset
};

// The program of the instances' font, subset to their used characters:
// its object number (negative for a CFF program), 1 for PostScript
// output, 0 when nothing was embedded.
int PDFWrite_LoadFont(PDFFontResource* font, PDFFontResource* const* instances, int count,
                      PDFFontDescriptor* descriptor);
// The Type 1 branch of PDFWrite_LoadFont, for a font dictionary.
int PDFWrite_Type1Font(PSDict* font, PDFFontResource* const* instances, int count, PDFFontDescriptor* descriptor);
// The branch of PDFWrite_LoadFont for a Type 3 font of bitmap glyphs
// (BuildChar painting image masks): the glyphs the instances use as glyph
// procedures. PDF: the /CharProcs object, the box into the descriptor;
// PostScript: 1, the font defined in the document; SVG: 0, the glyphs
// written as an SVG font.
int PDFWrite_Type3Font(PSDict* font, PDFFontResource* const* instances, int count, PDFFontDescriptor* descriptor);
