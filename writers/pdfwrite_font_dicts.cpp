// The font dictionaries of a document and the loading of the font
// programs they embed.
#include <cstring>
#include <string>

#include "fontconv/embed/truetype_embed.h"
#include "fontconv/type1/font_name_map.h"
#include "graphics/drivers/driver_params.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/save.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/pdfwrite_state.h"

namespace {

// Turns the registered font resources into embedded font programs and the dictionaries that refer
// to them. PDFWrite_FontDicts gathers resources of the same font into a group, and
// PDFWrite_LoadFont runs the PostScript loader once per group and picks an embedder by FontType.
// The program number and descriptor it yields are then shared by the dictionaries of all instances
// in the group, written as PDF objects or PostScript MakeFont lines. SVG output and page mode stop
// after the loading. The resources' used flags serve as the grouping marks here, so what a page
// recorded in them is lost.
constexpr int MAX_INSTANCES = 126;

const char* const standard_fonts[] = {
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica", "Helvetica-Bold",
    "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique",
    "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

// EMBED asks for the font program to be loaded, NOT_EMBEDDED skips the loading but keeps widths
// and descriptor, and RESIDENT leaves out those two as well.
enum EmbedMode { EMBED = 0, NOT_EMBEDDED = 1, RESIDENT = 2 };

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

EmbedMode embed_mode(const char* name) {
    // Names with an underscore are settled here and never reach the standard list: apart from the
    // two multiple master prefixes they are embedded, even when PDF_EmbedStdFonts is off.
    if (std::strchr(name, '_'))
        return starts_with(name, "AdobeSerifMM_") || starts_with(name, "AdobeSansMM_") ? NOT_EMBEDDED : EMBED;
    if (!PDFWrite_Settings.PDF_EmbedStdFonts)
        for (const char* standard : standard_fonts)
            if (std::strcmp(name, standard) == 0) {
                PS_Message("Resident SM: ", name);
                return RESIDENT;
            }
    PS_Message("Embed SM: ", name);
    return EMBED;
}

PDFFontDescriptor default_descriptor() {
    // These values stand when no program is loaded. The key must be a real string even then,
    // because put_pdf_font searches it to choose the subtype.
    return PDFFontDescriptor{"FontFile", 562, 426, 629, -157, 81, 29, {-1000, -1000, 1000, 1000}, 0};
}

bool same_font(const PDFFontResource* a, const PDFFontResource* b) {
    // SVG groups by family, weight and slant, so fonts with different PostScript names can share
    // one group. Otherwise the PostScript name decides, and the instances differ in their
    // encodings, since registration reuses a resource when both name and encoding match.
    if (PDFWrite.format == PDFWRITE_SVG)
        return std::strcmp(a->base_name, b->base_name) == 0 && a->weight == b->weight && a->italic == b->italic;
    return std::strcmp(a->ps_name, b->ps_name) == 0;
}

// The font's own widths, rounded: never the advances the show engine
// used, which may be rounded to device pixels.
void put_widths(PSStream* s, const PDFFontResource* f) {
    if (!f->has_glyph_widths) {
        PDFWrite_PutString(s, "\n/FirstChar 0\n/LastChar 255\n");
        return;
    }
    int w[256];
    int first = -1, last = -1;
    // Finds the first and last code with a nonzero width, so the array covers just that span. With
    // widths only at codes 65 and 67 it writes FirstChar 65, LastChar 67 and three entries, the
    // middle one 0. If all are zero, the span falls back to code 0 and one entry.
    for (int c = 0; c < 256; ++c) {
        w[c] = f->written_widths[c];
        if (w[c] != 0) {
            if (first < 0) first = c;
            last = c;
        }
    }
    if (first < 0) first = last = 0;
    PDFWrite_PutString(s, "/FirstChar ");
    PDFWrite_PutInt(s, first);
    PDFWrite_PutString(s, "\n/LastChar ");
    PDFWrite_PutInt(s, last);
    PDFWrite_PutString(s, "\n/Widths [");
    int line = 8;
    for (int c = first; c <= last; ++c) {
        const std::string number = std::to_string(w[c]);
        PDFWrite_PutString(s, number.c_str());
        line += static_cast<int>(number.size()) + 1;
        // A line break replaces the separating space, so numbers stay apart either way. With
        // three-digit widths each adds 4 to the starting 8: 17 of them reach 76, and the 18th
        // makes 80 and breaks the line.
        if (line > 76) {
            PDFWrite_PutString(s, "\n");
            line = 0;
        } else {
            PDFWrite_PutByte(s, ' ');
        }
    }
    PDFWrite_PutString(s, "]\n");
}

void put_descriptor(PSStream* s, const std::string& name, const PDFFontDescriptor& d, int program) {
    // The descriptor is written inline in the font dictionary, not as an object of its own. The
    // name passed in is the one used for BaseFont, and the two must agree.
    PDFWrite_PutString(s, "/FontDescriptor <<\n/Type /FontDescriptor\n/Flags 4\n/ItalicAngle 0\n/FontName ");
    PDFWrite_PutName(s, name.c_str());
    PDFWrite_PutString(s, "\n/FontBBox [");
    for (int i = 0; i < 4; ++i) {
        if (i) PDFWrite_PutByte(s, ' ');
        PDFWrite_PutReal(s, d.bbox[i]);
    }
    PDFWrite_PutString(s, "]\n/");
    PDFWrite_PutString(s, d.font_file_key);
    PDFWrite_PutByte(s, ' ');
    // A reference needs a positive object number, so the sign of a negative program is dropped.
    PDFWrite_PutInt(s, program < 0 ? -program : program);
    PDFWrite_PutString(s, " 0 R\n");
    const std::pair<const char*, float> values[] = {{"/CapHeight ", d.cap_height}, {"\n/XHeight ", d.x_height},
                                                    {"\n/Ascent ", d.ascent},      {"\n/Descent ", d.descent},
                                                    {"\n/StemV ", d.stem_v},       {"\n/StemH ", d.stem_h}};
    for (const auto& [key, value] : values) {
        PDFWrite_PutString(s, key);
        PDFWrite_PutReal(s, value);
    }
    PDFWrite_PutString(s, "\n>>\n");
}

void put_encoding_entries(PSStream* s, const PDFFontResource* f) {
    // Without an encoding resource no entry is written, which leaves the font's built-in encoding
    // in force.
    if (!f->encoding) return;
    PDFWrite_PutString(s, "/Encoding ");
    PDFWrite_PutInt(s, f->encoding->object);
    PDFWrite_PutString(s, " 0 R\n");
    if (f->encoding->cmap) {
        PDFWrite_PutString(s, "/ToUnicode ");
        PDFWrite_PutInt(s, f->encoding->cmap);
        PDFWrite_PutString(s, " 0 R\n");
    }
}

// A Type 3 font: its glyph procedures in thousandths of the em, named
// through its encoding's differences.
void put_type3_font(const PDFFontResource* f, const PDFFontDescriptor& d, int procedures) {
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_BeginObject(f->object);
    PDFWrite_PutString(s, "<<\n/Type /Font\n/Subtype /Type3\n/Name /F");
    PDFWrite_PutInt(s, f->number);
    PDFWrite_PutString(s, "\n/FontMatrix [0.001 0 0 0.001 0 0]\n/FontBBox [");
    for (int i = 0; i < 4; ++i) PDFWrite_PutRealSp(s, d.bbox[i]);
    PDFWrite_PutString(s, "]\n/CharProcs ");
    PDFWrite_PutInt(s, procedures);
    PDFWrite_PutString(s, " 0 R\n/Resources << /ProcSet [/PDF /ImageB] >>\n");
    put_encoding_entries(s, f);
    put_widths(s, f);
    PDFWrite_PutString(s, ">>\nendobj\n");
}

void put_pdf_font(const PDFFontResource* f, const std::string& name, EmbedMode mode, const PDFFontDescriptor& d,
                  int program) {
    // The descriptor's key doubles as a type tag: the Type 3 marker means that program is the
    // object of the glyph procedures, not a font file. Such a font needs CharProcs and a
    // FontMatrix in place of a descriptor.
    if (program && std::strcmp(d.font_file_key, PDF_TYPE3_PROCEDURES) == 0) {
        put_type3_font(f, d, program);
        return;
    }
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_BeginObject(f->object);
    // The digit 2 in the key marks TrueType: FontFile2 gives /TrueType, while FontFile and
    // FontFile3 give /Type1.
    PDFWrite_PutString(s, std::strchr(d.font_file_key, '2') ? "<<\n/Type /Font\n/Subtype /TrueType\n/Name "
                                                            : "<<\n/Type /Font\n/Subtype /Type1\n/Name ");
    PDFWrite_PutString(s, "/F");
    PDFWrite_PutInt(s, f->number);
    PDFWrite_PutString(s, "\n/BaseFont ");
    PDFWrite_PutName(s, name.c_str());
    PDFWrite_PutString(s, "\n");
    put_encoding_entries(s, f);
    // A resident font is left to the viewer, which knows the metrics of the standard fonts, so
    // name and encoding are enough.
    if (mode != RESIDENT) {
        put_widths(s, f);
        put_descriptor(s, name, d, program);
    }
    PDFWrite_PutString(s, ">>\nendobj\n");
}

void put_ps_font(const PDFFontResource* f, const std::string& name) {
    PSStream* s = PDFWrite.object_stream;
    // Font number 3 with encoding object 12 gives "/F3/Times-Roman Enc12 MakeFont". Enc12 is the
    // array that PDFWrite_RegisterEncoding defined when the encoding was first met, so it is
    // already in the output.
    PDFWrite_PutString(s, "/F");
    PDFWrite_PutInt(s, f->number);
    PDFWrite_PutName(s, name.c_str());
    if (f->encoding) {
        PDFWrite_PutString(s, " Enc");
        PDFWrite_PutInt(s, f->encoding->object);
    } else {
        PDFWrite_PutString(s, " null");
    }
    PDFWrite_PutString(s, " MakeFont\n");
}

}  // namespace

int PDFWrite_FontDicts(int page_mode) {
    PS_Message("PDFWrite: ", "Embed Fonts");
    int resources = 0, done = 0;
    // Page code also sets these flags; any left standing would make the loop below skip that font.
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next, ++resources) f->used = 0;
    const bool svg = PDFWrite.format == PDFWRITE_SVG;
    for (PDFFontResource* f = PDFWrite.fonts; f; f = f->next) {
        if (f->used) continue;
        // Embedding fonts can take a while at the end of a document: the
        // export's progress dialog names each one.
        if (!page_mode && PDFWrite_Hooks.progress) {
            const std::string text = "Process font " + std::string(f->ps_name);
            // The value runs from 100 to below 200, and done counts resources, not groups: with 1
            // of 4 done it is 125. The division is sound because the loop body runs only when the
            // list is not empty.
            PDFWrite_Hooks.progress(text.c_str(), done * 100 / resources + 100);
        }
        PDFFontResource* instances[MAX_INSTANCES];
        int count = 0;
        for (PDFFontResource* g = f; g; g = g->next) {
            if (g->used || !same_font(f, g)) continue;
            // The bound protects the fixed array. Of 130 instances the first pass takes 126; the
            // other 4 stay unmarked and are loaded again as a second group.
            if (count == MAX_INSTANCES) {
                // The further ones come round again as a font of their own.
                PS_Message("PDFWrite WARNING: Too many instances of one font: ", f->ps_name);
                break;
            }
            g->used = 1;
            instances[count++] = g;
            ++done;
        }
        if (svg) {
            // PDFWrite_BeginPageFonts clears used_chars for SVG, so a font none of whose instances
            // has shown a character since is passed over.
            bool any = false;
            for (int i = 0; i < count && !any; ++i)
                for (int c = 0; c < 256 && !any; ++c) any = instances[i]->used_chars[c] != 0;
            if (!any) continue;
        }
        const EmbedMode mode = svg ? EMBED : embed_mode(f->ps_name);
        PDFFontDescriptor descriptor = default_descriptor();
        // Zero means no program: embedding is off for this font or in the settings, or the load
        // failed. The dictionaries are written all the same, under the plain font name.
        const int program =
            mode == EMBED && PDFWrite_Settings.Embed_Fonts ? PDFWrite_LoadFont(f, instances, count, &descriptor) : 0;
        if (svg || page_mode) continue;
        const std::string name =
            program ? PDFWrite_MapFontName(f->ps_name, descriptor.subset_tag) : std::string(f->ps_name);
        for (int i = 0; i < count; ++i) {
            if (PDFWrite.format == PDFWRITE_PS)
                put_ps_font(instances[i], name);
            else
                put_pdf_font(instances[i], name, mode, descriptor, program);
        }
    }
    return 0;
}

int PDFWrite_LoadFont(PDFFontResource* font, PDFFontResource* const* instances, int count,
                      PDFFontDescriptor* descriptor) {
    // The font is loaded inside a save level so that the restore below can give back the memory it
    // took. From here on each path must reach that restore, which is why failures only leave
    // result at 0 instead of returning.
    const int level = PS_save();
    if (level < 0) return 0;
    const int base = PS_ocount;
    int result = 0;
    const std::string push_name = "/" + std::string(font->ps_name);
    // Running "/name" pushes the font's name as a literal, the one operand given to PDF.LoadFont.
    // It should leave the font dictionary on top with the file name string beneath it.
    if (PS_runstring(push_name.c_str()) == 0 && PDFWrite_RunNamed("PDF.LoadFont", 1)) {
        if (PS_ocount <= base) {
            PS_Message("WARNING: Inconsistent font: ", "Can't load font");
        } else if (PS_typeof(PS_top(0)) != PS_DICT) {
            PS_Message("WARNING: Inconsistent font: ", "Not a dictionary");
        } else {
            PSDict* dict = PS_top(0).value.dict;
            // A missing file name only causes a warning; the dictionary is enough to go on with.
            if (PS_ocount < base + 2 || PS_typeof(PS_top(1)) != PS_STRING) {
                const std::string assumed =
                    std::string(font->ps_name) + (PDFWrite_Settings.PDF_CompressFonts ? ".cff" : ".pfa");
                PS_Message("PDFWrite WARNING: Unknown file name, assume: ", assumed.c_str());
            }
            PSObject* type = Font_Lookup(dict, "FontType");
            if (!type) {
                PS_Message("WARNING: Inconsistent font: ", "Unknown font type");
            } else if (PS_typeof(*type) != PS_INTEGER) {
                PS_Message("WARNING: Inconsistent font: ", "Invalid type of Type entry");
            } else if (type->value.integer == 1) {
                result = PDFWrite_Type1Font(dict, instances, count, descriptor);
            } else if (type->value.integer == 3) {
                result = PDFWrite_Type3Font(dict, instances, count, descriptor);
            } else if (type->value.integer == 42 && PDFWrite.format == PDFWRITE_PDF) {
                // The whole TrueType file goes in: no subset, no prefix.
                result = PDFWrite_StoreTrueType(dict, font->ps_name, &descriptor->font_file_key);
            } else {
                PS_Message("ERROR: Unsupported Font Type = ", std::to_string(type->value.integer).c_str());
            }
        }
    }
    // The operands go first, because PostScript refuses a restore while the stack holds composite
    // objects newer than the save. The font dictionary must not be used after this point.
    if (PS_ocount > base) PS_ocount = base;
    PS_restore(level, 1);
    return result;
}
