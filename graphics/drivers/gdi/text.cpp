/*
 * Finds fonts through fontconfig, measures them with FreeType and draws them with cairo.
 * CreateFontIndirect resolves a request into a shared FontData, and SelectFont puts that into the
 * device context's state. The text calls check their arguments, turn codes into glyph indices and
 * hand these to draw_glyphs, which places them in device space and paints them. Metrics, widths
 * and drawing all take their size from text_scale, so measured and drawn text agree. A font must
 * be selected before anything can be measured or drawn.
 */
#include "graphics/drivers/gdi/text.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

// A resolved face: the FreeType face for code maps and metrics, and the
// cairo face over it that draws. The FreeType face lives as long as cairo
// keeps the cairo face (it may cache it past our last reference).
struct FontData {
    // The request as given, with the face name cut; text_scale and text_to_device read size and
    // escapement from it at each use.
    LogFont log;
    std::string file;
    std::string family;
    cairo_font_face_t* face = nullptr;
    FT_Face ft = nullptr;
    bool symbol = false;   // MS symbol code map: codes live at 0xF000 + byte
    double units_per_em = 1000;
    double ascent = 0;     // font units
    double descent = 0;
    double average_width = 0;
    // Only the cairo reference is dropped. The FT_Face is closed by release_ft_face when cairo
    // destroys the face, so closing it here would free it twice.
    ~FontData() {
        if (face) cairo_font_face_destroy(face);
    }
};

namespace {

FT_Library freetype() {
    // Painting runs on the GUI thread only; one library for the process.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        // A failed start leaves a null library for the whole process, and CreateFontIndirect then
        // returns no font.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Cairo tells user data apart by the key's address, so the contents do not matter.
const cairo_user_data_key_t kFreeTypeFaceKey{};

void release_ft_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// Windows-1252 characters of the bytes 0x80..0x9f (0 = unassigned).
constexpr std::uint16_t kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

unsigned glyph_of_code(const FontData& f, unsigned code) {
    if (f.symbol) {
        // Byte 0x41 is tried as 0xF041 first and then as plain 0x41, for fonts that keep their
        // codes low. Index 0 means the font has no such glyph.
        unsigned g = FT_Get_Char_Index(f.ft, code < 0x100 ? 0xf000 + code : code);
        return g ? g : FT_Get_Char_Index(f.ft, code);
    }
    return FT_Get_Char_Index(f.ft, code);
}

unsigned glyph_of_byte(const FontData& f, unsigned char c) {
    // Outside 0x80..0x9f a Windows-1252 byte equals its Unicode value. Inside, the table decides:
    // 0x80 becomes 0x20ac, while the unassigned 0x81 gives glyph 0. Symbol fonts take the raw
    // byte.
    if (f.symbol || c < 0x80 || c > 0x9f) return glyph_of_code(f, c);
    return kCp1252High[c - 0x80] ? glyph_of_code(f, kCp1252High[c - 0x80]) : 0;
}

double glyph_advance(const FontData& f, unsigned glyph) {
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, so no size has to be set on the face. A
    // glyph that cannot be measured counts as zero wide.
    if (FT_Get_Advance(f.ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<double>(advance);
}

constexpr double kMaxEmPixels = 65536;

// The em size and the width factor of the selected font, in logical units.
struct TextScale {
    double em;
    double width_factor;
};

// A negative height is the em itself, a positive one the cell. With 1000 units per em and ascent
// plus descent of 1200, height 120 gives an em of 100. If the average width is 500 units, its
// natural width is then 50, and a requested width of 100 gives a factor of 2. Height 0 falls back
// to an em of 16.
TextScale text_scale(const FontData& f) {
    double em = 16;
    if (f.log.height < 0)
        em = -static_cast<double>(f.log.height);
    else if (f.log.height > 0 && f.ascent + f.descent > 0)
        em = f.log.height * f.units_per_em / (f.ascent + f.descent);
    double factor = 1;
    if (f.log.width > 0 && f.average_width > 0)
        factor = f.log.width / (em * f.average_width / f.units_per_em);
    return {em, factor};
}

// Text space: x along the baseline, y down across the glyphs, logical
// units. The map from there to device space.
XForm text_to_device(const DC& dc, const FontData& f) {
    // Tenths of a degree to radians: 900 becomes a quarter turn.
    double angle = f.log.escapement / 10.0 * M_PI / 180;
    double c = std::cos(angle), s = std::sin(angle);
    // Counter-clockwise as seen on a y-down device.
    XForm rotate{c, -s, s, c, 0, 0};
    const Mapping& m = dc.state.mapping;
    XForm linear;
    // Advanced mode applies the whole mapping, flips included. Otherwise only the size of the page
    // scale counts, so text stays upright on a page whose y axis points up.
    if (m.graphics_mode == GM_ADVANCED) {
        linear = mapping_logical_to_device(m);
    } else {
        XForm page = mapping_page_transform(m);
        linear = XForm{std::fabs(page.eM11), 0, 0, std::fabs(page.eM22), 0, 0};
    }
    // The translation is dropped because draw_glyphs adds the mapped text origin itself; keeping
    // it would shift the text twice.
    linear.eDx = linear.eDy = 0;
    return xform_multiply(rotate, linear);
}

int to_logical(double v) { return round_to_int(v); }

// Needs a selected font, which text_call_valid has checked. Returns false when the font matrix is
// unusable, and draw_checked turns that into an error code.
bool draw_glyphs(DC& dc, int x, int y, const std::vector<unsigned>& glyphs, const int* dx) {
    const FontData& f = *dc.state.font;
    TextScale scale = text_scale(f);
    XForm t = text_to_device(dc, f);
    XForm font_matrix =
        xform_multiply(XForm{scale.em * scale.width_factor, 0, 0, scale.em, 0, 0}, t);
    XForm inverse;
    // The inverse itself is not used; this only rejects a matrix that flattens the glyphs, such as
    // one with a zero scale.
    if (!xform_invert(font_matrix, &inverse)) return false;
    // Glyphs beyond this size exceed what cairo's fixed-point outlines hold
    // once placed; no page shows a character this large anyway.
    double em_pixels = std::max(std::hypot(font_matrix.eM11, font_matrix.eM12),
                                std::hypot(font_matrix.eM21, font_matrix.eM22));
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(em_pixels <= kMaxEmPixels)) return false;

    double ascent = scale.em * f.ascent / f.units_per_em;
    double descent = scale.em * f.descent / f.units_per_em;
    // TA_BASELINE shares a bit with TA_BOTTOM, so all its bits must be compared. When it is not
    // set, y is the top of the cell and the baseline moves down by the ascent.
    double baseline_shift = (dc.state.text_align & TA_BASELINE) == TA_BASELINE ? 0 : ascent;
    PointF origin = logical_to_device(dc, x, y);
    // Maps a point relative to the baseline start into device space: t turns and scales the
    // offset, and the mapped origin is added afterwards. Clamping keeps extreme advances within
    // the device range.
    auto at = [&](double along, double across) {
        PointF d = xform_apply(t, {along, across + baseline_shift});
        return clamp_device(PointF{origin.x + d.x, origin.y + d.y});
    };

    std::vector<cairo_glyph_t> placed;
    std::vector<PointF> origins;
    double pen = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        PointF p = at(pen, 0);
        placed.push_back({glyphs[i], p.x, p.y});
        origins.push_back(p);
        // Caller advances are logical units and are not multiplied by the width factor. With dx =
        // {90, 45, 0} the glyphs start at 0, 90 and 135. The pen is a double, so sums of huge ints
        // cannot overflow.
        pen += dx ? dx[i]
                  : scale.em * scale.width_factor * glyph_advance(f, glyphs[i]) / f.units_per_em;
    }
    // The end of the last advance joins the box, so the background is covered as well; with no
    // glyphs the box still has one point.
    origins.push_back(at(pen, 0));

    // A glyph stays within a few ems of its origin, its cell included.
    PaintScope scope(dc, box_around(origins.data(), static_cast<int>(origins.size()),
                                    3 * em_pixels * std::max(1.0, scale.width_factor)));
    // Having nothing to paint is a success, not an error.
    if (scope.nothing()) return true;
    cairo_t* cr = dc.cairo();
    if (dc.state.bk_mode == OPAQUE) {
        // The cell from ascent to descent is mapped corner by corner, because a turned or sheared
        // line is not an upright rectangle. It is filled before the glyphs so that they lie on
        // top.
        PointF corners[4] = {at(0, -ascent), at(pen, -ascent), at(pen, descent), at(0, descent)};
        cairo_move_to(cr, corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x, corners[i].y);
        cairo_close_path(cr);
        set_source_color(cr, dc.state.bk_color);
        cairo_fill(cr);
    }
    cairo_set_font_face(cr, f.face);
    cairo_matrix_t m;
    // No translation here, since each glyph already carries its device position.
    cairo_matrix_init(&m, font_matrix.eM11, font_matrix.eM12, font_matrix.eM21, font_matrix.eM22,
                      0, 0);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines at exact positions: the advances are the caller's.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, dc.antialias ? CAIRO_ANTIALIAS_GRAY
                                                           : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    // Cairo has copied the options, so they can go at once.
    cairo_font_options_destroy(options);
    // The background fill may have left its own colour as the source.
    set_source_color(cr, dc.state.text_color);
    cairo_show_glyphs(cr, placed.data(), static_cast<int>(placed.size()));
    return true;
}

// Fills last - first + 1 entries, both ends included, so the caller's array must hold that many.
// The limit of 0xffff also keeps the loop counter from wrapping.
bool char_widths(const DC& dc, unsigned first, unsigned last, int* widths, bool bytes) {
    if (!dc.state.font || !widths || last < first || (bytes && last > 0xff) || last > 0xffff)
        return false;
    const FontData& f = *dc.state.font;
    TextScale scale = text_scale(f);
    for (unsigned code = first; code <= last; ++code) {
        unsigned glyph = bytes ? glyph_of_byte(f, static_cast<unsigned char>(code))
                               : glyph_of_code(f, code);
        widths[code - first] = to_logical(scale.em * scale.width_factor *
                                          glyph_advance(f, glyph) / f.units_per_em);
    }
    return true;
}

}  // namespace

int AddFontResource(const std::string& path) {
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return 0;
    int before = 0;
    // The application set may not exist before the first font is added; the count then starts at
    // 0. It is fetched again after the add for the same reason.
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) before = set->nfont;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return 0;
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    return set ? set->nfont - before : 0;
}

// Resolves the request to a font file, opens it with FreeType, reads the metrics in font units and
// wraps the face for cairo. Each failure returns nullopt, after releasing what was opened.
std::optional<Font> CreateFontIndirect(const LogFont& log_font) {
    FT_Library library = freetype();
    if (!library || !FcInit()) return std::nullopt;
    auto font = std::make_shared<FontData>();
    font->log = log_font;
    font->log.face_name = log_font.face_name.substr(0, 31);

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font->log.face_name.c_str()));
    // Fontconfig has its own weight scale, so the value is converted; an unset weight counts as
    // 400.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(log_font.weight > 0 ? log_font.weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, log_font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: they apply the configured aliases and fill in
    // the values the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // The result is the closest font, not necessarily the family asked for; font_family tells
    // which one was found.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetString(match, FC_FAMILY, 0, &family);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // These strings belong to the match, so they are copied before it is destroyed.
    if (file) font->file = reinterpret_cast<const char*>(file);
    if (family) font->family = reinterpret_cast<const char*>(family);
    FcPatternDestroy(match);

    FT_Face face = nullptr;
    if (font->file.empty() || FT_New_Face(library, font->file.c_str(), index, &face) != 0)
        return std::nullopt;
    // Later code divides by the units per em, so zero is refused. Cairo does not own the face yet,
    // so it is closed by hand.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return std::nullopt;
    }
    // The symbol map is tried first, and glyph lookup depends on the outcome; other fonts use
    // their Unicode map.
    font->symbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    if (!font->symbol) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    font->units_per_em = face->units_per_EM;
    font->ascent = face->ascender;
    // FreeType gives the descender as negative below the baseline; here it is kept as a positive
    // distance.
    font->descent = -face->descender;
    // The OS/2 table may be missing, and its Windows ascent and descent may both be 0; the face's
    // own values then stand.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            font->ascent = os2->usWinAscent;
            font->descent = os2->usWinDescent;
        }
        font->average_width = os2->xAvgCharWidth;
    }
    // Must be set before the fallback below, because glyph_of_code and glyph_advance read it.
    font->ft = face;
    if (font->average_width <= 0) font->average_width = glyph_advance(*font, glyph_of_code(*font, 'x'));

    font->face = cairo_ft_font_face_create_for_ft_face(face, 0);
    // From here on cairo closes the FT_Face together with its own face. If attaching fails, the
    // cairo face goes first and the pointer is cleared, so that the destructor does not release it
    // again.
    if (cairo_font_face_set_user_data(font->face, &kFreeTypeFaceKey, face, release_ft_face) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(font->face);
        font->face = nullptr;
        FT_Done_Face(face);
        return std::nullopt;
    }
    return Font{std::move(font)};
}

std::string font_file(const Font& font) { return font.data ? font.data->file : std::string(); }
std::string font_family(const Font& font) { return font.data ? font.data->family : std::string(); }

// The previous font is returned so that the caller can select it again; an empty Font leaves the
// context without one.
Font SelectFont(DC& dc, const Font& font) {
    Font previous{dc.state.font};
    dc.state.font = font.data;
    return previous;
}

bool GetTextMetrics(const DC& dc, TextMetric* out) {
    if (!dc.state.font || !out) return false;
    const FontData& f = *dc.state.font;
    TextScale scale = text_scale(f);
    out->ascent = to_logical(scale.em * f.ascent / f.units_per_em);
    out->descent = to_logical(scale.em * f.descent / f.units_per_em);
    // The height is the sum of the rounded parts, so it always equals ascent plus descent unless
    // clamped. The sum is taken in long long because two large ints could overflow.
    out->height = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(out->ascent) + out->descent, INT_MIN, INT_MAX));
    out->ave_char_width =
        to_logical(scale.em * scale.width_factor * f.average_width / f.units_per_em);
    return true;
}

bool GetCharWidth32A(const DC& dc, unsigned first, unsigned last, int* widths) {
    return char_widths(dc, first, last, widths, true);
}

bool GetCharWidth32W(const DC& dc, unsigned first, unsigned last, int* widths) {
    return char_widths(dc, first, last, widths, false);
}

// A font matrix cairo cannot use, or glyphs larger than any page.
static bool draw_checked(DC& dc, int x, int y, const std::vector<unsigned>& glyphs,
                         const int* dx) {
    if (draw_glyphs(dc, x, y, glyphs, dx)) return true;
    dc.last_error = ERROR_INVALID_PARAMETER;
    return false;
}

// Checks the call before drawing; records why it cannot be made.
static bool text_call_valid(DC& dc, const void* text, int count) {
    if (!dc.state.font) {
        dc.last_error = ERROR_CAN_NOT_COMPLETE;
        return false;
    }
    if (count < 0 || (count > 0 && !text)) {
        dc.last_error = ERROR_INVALID_PARAMETER;
        return false;
    }
    return true;
}

bool ExtTextOutA(DC& dc, int x, int y, const char* text, int count, const int* dx) {
    if (!text_call_valid(dc, text, count)) return false;
    std::vector<unsigned> glyphs;
    // One glyph per byte keeps the indices aligned: dx[i] is the advance after text[i], so a
    // non-null dx needs count entries.
    for (int i = 0; i < count; ++i)
        glyphs.push_back(glyph_of_byte(*dc.state.font, static_cast<unsigned char>(text[i])));
    return draw_checked(dc, x, y, glyphs, dx);
}

bool ExtTextOutW(DC& dc, int x, int y, const std::uint16_t* text, int count, const int* dx) {
    if (!text_call_valid(dc, text, count)) return false;
    std::vector<unsigned> glyphs;
    for (int i = 0; i < count; ++i) glyphs.push_back(glyph_of_code(*dc.state.font, text[i]));
    return draw_checked(dc, x, y, glyphs, dx);
}

bool TextOutA(DC& dc, int x, int y, const char* text, int count) {
    // A null dx makes draw_glyphs use the font's own advances.
    return ExtTextOutA(dc, x, y, text, count, nullptr);
}

bool TextOutW(DC& dc, int x, int y, const std::uint16_t* text, int count) {
    return ExtTextOutW(dc, x, y, text, count, nullptr);
}

}  // namespace pellix::gdi
