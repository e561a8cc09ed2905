// Embedding a Type 1 font program: subset to the used glyphs of all
// instances, rebuilt where it must be, written as Type 1 (FontFile) or
// CFF (FontFile3) into the document.
#include <string>
#include <vector>

#include "fontconv/embed/svg_font.h"
#include "fontconv/type1/cff_writer.h"
#include "fontconv/type1/font_name_map.h"
#include "fontconv/type1/font_subset.h"
#include "fontconv/type1/rebuilt_font.h"
#include "fontconv/type1/subrs_renumber.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/type1_dump.h"
#include "graphics/drivers/driver_params.h"
#include "ps/core_ops.h"
#include "ps/dict.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_features.h"

namespace {

// Large (its charstring buffer): one for the life of the process.
FontSubset subset;

float font_number(const PSObject& o) {
    return PS_typeof(o) == PS_INTEGER ? static_cast<float>(o.value.integer) : o.value.real;
}
bool is_array(const PSObject* o) { return o && (PS_typeof(*o) == PS_ARRAY || PS_typeof(*o) == PS_PACKEDARRAY); }

bool inconsistent(const char* what) {
    PS_Message("WARNING: Inconsistent font: ", what);
    return false;
}

bool required_entries(PSDict* font) {
    PSObject* priv = FontSubset_Lookup(font, "Private");
    if (!FontSubset_Lookup(font, "CharStrings")) return inconsistent("No CharStrings");
    if (!FontSubset_Lookup(font, "Encoding")) return inconsistent("No Encoding");
    if (!priv || PS_typeof(*priv) != PS_DICT) return inconsistent("No Private");
    if (!FontSubset_Lookup(priv->value.dict, "Subrs")) return inconsistent("No Subrs");
    PSObject* name = FontSubset_Lookup(font, "FontName");
    if (!name || PS_typeof(*name) != PS_NAME) return inconsistent("No FontName");
    return true;
}

void read_bbox(PSDict* font, const char* name, PDFFontDescriptor* d) {
    PSObject* box = FontSubset_Lookup(font, "FontBBox");
    if (!box) {
        PS_Message("Missing FontBBox in font:", name);
        return;
    }
    if (!is_array(box) || box->length != 4) {
        PS_Message("Invalid type or size of FontBBox in font:", name);
        return;
    }
    float v[4];
    for (int i = 0; i < 4; ++i) {
        if (!PS_isnumber(box->value.array[i])) {
            PS_Message("Invalid type of value in FontBBox in font:", name);
            return;
        }
        v[i] = font_number(box->value.array[i]);
    }
    for (int i = 0; i < 4; ++i) d->bbox[i] = v[i];
    d->descent = v[1];
    d->ascent = v[3];
}

// StdVW and StdHW: a number or a one-element array.
void read_stem(PSDict* priv, const char* key, const char* missing, const char* invalid, float* out) {
    PSObject* o = FontSubset_Lookup(priv, key);
    if (!o) {
        PS_Message(missing, nullptr);
        return;
    }
    if (PS_isnumber(*o)) {
        *out = font_number(*o);
    } else if (is_array(o) && o->length == 1 && PS_isnumber(o->value.array[0])) {
        *out = font_number(o->value.array[0]);
    } else {
        PS_Message(invalid, nullptr);
    }
}

// The widths a font's Metrics gives (a TeX font carries its TFM widths
// there) for the glyphs the subset keeps: the others' entries would only
// make the program longer.
PSDict* kept_metrics(FontSubset* s, PSDict* metrics) {
    PSDict* kept = PS_newdict(metrics->length + 1);
    if (!kept) return nullptr;
    PS_dictinorder(metrics);
    for (int32_t i = 0; i < metrics->length; ++i) {
        const PSObject* glyph = PS_lookup(s->CharStrings, metrics->entries[i].key);
        if (glyph && UsedMark_Test(*glyph)) PS_def(kept, metrics->entries[i].key, metrics->entries[i].value);
    }
    return kept;
}

// The font as it is kept (no rebuild): a copy whose Subrs are the used
// ones renumbered to follow each other, or, where a glyph computes its
// subroutine numbers, the used entries in place with every unused one
// replaced by entry 3 (a return), cut after the last used; and whose
// FontName is the stored name. The copies belong to the save level the
// caller restores.
PSDict* kept_font(FontSubset* s, int32_t stored_name) {
    PSDict* font = PS_newdict(s->Font->length + 1);
    PSDict* priv = PS_newdict(s->Private->length + 1);
    if (!font || !priv) return nullptr;
    const PSKey metrics_key = PS_intern("Metrics", 0);
    PS_dictinorder(s->Font);
    for (int32_t i = 0; i < s->Font->length; ++i) {
        const PSDictEntry& entry = s->Font->entries[i];
        if (entry.key == metrics_key && PS_typeof(entry.value) == PS_DICT) {
            PSDict* metrics = kept_metrics(s, entry.value.value.dict);
            if (!metrics) return nullptr;
            PS_def(font, entry.key, PS_dictobject(metrics));
        } else {
            PS_def(font, entry.key, entry.value);
        }
    }
    PS_dictinorder(s->Private);
    for (int32_t i = 0; i < s->Private->length; ++i)
        PS_def(priv, s->Private->entries[i].key, s->Private->entries[i].value);
    PSObject renumbered;
    PSDict* charstrings = nullptr;
    if (FontSubset_RenumberSubrs(s, &renumbered, &charstrings)) {
        PS_def(priv, PS_intern("Subrs", 0), renumbered);
        PS_def(font, PS_intern("CharStrings", 0), PS_dictobject(charstrings));
    } else if (s->SubrCount > 3) {
        int32_t last = 3;
        for (int32_t i = 0; i < s->SubrCount; ++i)
            if (UsedMark_Test(s->Subrs[i])) last = i > last ? i : last;
        PSObject subrs = PS_newarray(last + 1);
        if (!subrs.value.array) return nullptr;
        for (int32_t i = 0; i <= last; ++i)
            subrs.value.array[i] = UsedMark_Test(s->Subrs[i]) || i <= 3 ? s->Subrs[i] : s->Subrs[3];
        PS_def(priv, PS_intern("Subrs", 0), subrs);
    }
    PS_def(font, PS_intern("Private", 0), PS_dictobject(priv));
    PS_def(font, PS_intern("FontName", 0), PS_make_name(stored_name, false));
    return font;
}

// The rebuilt font without what describes a multiple-master design.
PSDict* rebuilt_font(FontSubset* s, int32_t stored_name) {
    PSDict* font = FontSubset_RebuiltFont(s, stored_name);
    if (!font) return nullptr;
    for (const char* key : {"Blend", "WeightVector", "$Blend", "XUID", "NormalizeDesignVector", "ConvertDesignVector",
                            "FontInfo"}) {
        const int32_t id = PS_intern(key, -1);
        if (id >= 0) PS_undef(font, id);
    }
    return font;
}

// The resource whose font is being dumped as an SVG font: its glyphs get
// the text its runs were written with.
const PDFFontResource* svg_font_resource = nullptr;

std::string svg_glyph_text(PSDict*, int32_t name) {
    return SVGWrite_MapGlyph(PS_namestring(name), svg_font_resource);
}

int dump_svg_font(PSDict* font, PDFFontResource* const* instances, int count) {
    const PDFFontResource* resource = instances[0];
    SVGFontFace face;
    face.fontName = resource->ps_name;
    face.familyName = resource->base_name;
    face.weight = resource->weight;
    face.italic = resource->italic != 0;
    face.unitsPerEm = resource->scale;
    face.glyphText = svg_glyph_text;
    face.composites = SVGWrite_CompositeGlyphs(instances, count);
    svg_font_resource = resource;
    const int result = SVGWrite_DumpFont(font, face, PDFWrite.object_stream);
    svg_font_resource = nullptr;
    return result;
}

// A program that failed half-way must not reach the next flush of the
// process-wide chunk chain.
void discard_pending_chunks() {
    int sink = -1;
    if (PS_file("/dev/null", "wb", &sink) != 0) return;
    BufferChunk_Flush(PS_fileptr(sink));
    PS_closefile(sink);
}

// The program in a BufferWrite filter, its chunks pending, Flate-encoded
// when a PDF document is compressed: the buffered length, or -1. A Type 1
// program also gives the lengths of its clear and enciphered parts before
// compression.
long write_program(PSDict* font, bool cff, int32_t* clear_length, long* plain_length, bool* compressed) {
    int buffer = -1;
    if (PS_newfilter(PS_intern("BufferWrite", 0), &buffer)) return -1;
    PSStream* out = PS_fileptr(buffer);
    int flate = -1;
    *compressed = false;
    // PostScript output copies the program into the document as it is.
    if (PDFWrite_Settings.PDF_Compression != 0 && PDFWrite.format == PDFWRITE_PDF) {
        PS_push(PS_fileobject(buffer));
        if (PS_newfilter(PS_intern("FlateEncode", 0), &flate)) {
            --PS_ocount;
        } else {
            out = PS_fileptr(flate);
            *compressed = true;
        }
    }
    bool ok = true;
    if (cff) {
        ok = CFF_Write(&subset, font, out, nullptr, nullptr) != 0;
    } else {
        *clear_length = Dump_Font(&subset, PS_dictobject(font), out, true);
        *plain_length = PS_fileposition(out);
    }
    if (flate >= 0) PS_closefile(flate);
    if (!ok) {
        PS_closefile(buffer);
        discard_pending_chunks();
        return -1;
    }
    const long length = PS_fileposition(PS_fileptr(buffer));
    PS_closefile(buffer);
    return length;
}

}  // namespace

int PDFWrite_Type1Font(PSDict* font, PDFFontResource* const* instances, int count, PDFFontDescriptor* d) {
    const PDFWriteSettings& settings = PDFWrite_Settings;
    const bool cff = settings.PDF_CompressFonts != 0;
    const bool recompute = settings.Always_RecomputeCS || cff || FontSubset_IsMultipleMaster(font);
    if (!required_entries(font)) return 0;
    const std::string name = PS_namestring(static_cast<int32_t>(FontSubset_Lookup(font, "FontName")->value.word));
    read_bbox(font, name.c_str(), d);
    PSDict* priv = FontSubset_Lookup(font, "Private")->value.dict;
    read_stem(priv, "StdVW", "WARNING: missed StdVW in font", "WARNING: Insvalid type of StdVW in font", &d->stem_v);
    read_stem(priv, "StdHW", "WARNING: missed StdHW in font", "WARNING: Insvalid type of StdHW in font", &d->stem_h);

    FontSubset_Reset(&subset, FONT_SUBSET_PDF_BUFFER);
    // A font whose charstring procedures live outside its Private
    // dictionary (Bitstream's put RD and ND in userdict) is written with
    // the procedures defined in it.
    if (!FontSubset_Fill(&subset, font)) return 0;

    std::vector<UsedCodes> tables;
    for (int i = 0; i < count; ++i)
        tables.push_back(UsedCodes{instances[i]->used_chars,
                                   instances[i]->encoding ? instances[i]->encoding->names : nullptr});
    const SubsetWork work = FontSubset_ChooseWork(font, settings.Always_RecomputeCS != 0, cff);
    const bool svg = PDFWrite.format == PDFWRITE_SVG;
    // SVG fonts have no .notdef glyph.
    FontSubset_MarkUsed(&subset, tables.data(), count, work, svg);
    if (svg) {
        const int result = dump_svg_font(font, instances, count);
        FontSubset_ClearMarks(&subset);
        return result;
    }
    d->subset_tag = subset.SubsetTag;
    const int32_t stored = PS_intern(PDFWrite_MapFontName(name.c_str(), subset.SubsetTag), 1);
    PSDict* embedded = recompute ? rebuilt_font(&subset, stored) : kept_font(&subset, stored);
    int result = 0;
    int32_t clear = 0;
    long plain = 0;
    bool compressed = false;
    const long length = embedded ? write_program(embedded, cff, &clear, &plain, &compressed) : -1;
    if (length >= 0 && PDFWrite.format == PDFWRITE_PDF) {
        PSStream* s = PDFWrite.object_stream;
        const int object = PDFWrite_NewObject();
        PDFWrite_BeginObject(object);
        // /Length is the data alone: the line end before endstream is not
        // part of the stream.
        PDFWrite_PutString(s, "<<\n/Length ");
        PDFWrite_PutLong(s, length);
        if (cff) {
            PDFWrite_PutString(s, "\n/Subtype /Type1C");
        } else {
            PDFWrite_PutString(s, "\n/Length1 ");
            PDFWrite_PutLong(s, clear);
            PDFWrite_PutString(s, "\n/Length2 ");
            PDFWrite_PutLong(s, plain - clear);
            PDFWrite_PutString(s, "\n/Length3 0");
        }
        if (compressed) PDFWrite_PutString(s, "\n/Filter /FlateDecode");
        PDFWrite_PutString(s, "\n>>\nstream\n");
        PDFWrite_FlushStream(s, object);
        PDFWrite_PutString(s, "\nendstream\nendobj\n");
        d->font_file_key = cff ? "FontFile3" : "FontFile";
        result = cff ? -object : object;
    } else if (length >= 0) {
        BufferChunk_Flush(PDFWrite.object_stream);
        // An interpreter's eexec reads ahead of closefile: the zeros of the
        // Type 1 trailer keep the next lines out of its buffer, and
        // cleartomark takes the mark the private part leaves.
        if (!cff) {
            PSStream* s = PDFWrite.object_stream;
            PDFWrite_PutString(s, "\n");
            for (int line = 0; line < 8; ++line)
                PDFWrite_PutString(s, "0000000000000000000000000000000000000000000000000000000000000000\n");
            PDFWrite_PutString(s, "cleartomark\n");
        }
        d->font_file_key = "PSFont";
        result = 1;
    }
    FontSubset_ClearMarks(&subset);
    return result;
}
