#include "graphics/drivers/win32_text.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/gdi/text.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "graphics/report.h"
#include "graphics/show.h"

namespace gdi = pellix::gdi;

namespace {

constexpr double PI = 3.14159265358979323846;
// Axes whose cosine stays below this are taken as perpendicular.
constexpr double SKEW_COSINE = 1e-6;
// A LOGFONT face name holds 31 characters and a NUL.
constexpr size_t FACE_NAME_CHARACTERS = 31;

// The font's baseline frame on the device, made by Win32_SelectFont.
struct TextFrame {
    float r[4] = {1, 0, 0, 1};  // rotation by minus the baseline angle
    float ox = 0, oy = 0;       // the font matrix's translation on the device
    float extend = 0;           // device units per width unit (1/65536 of the font size)
    double world[4] = {1, 0, 0, 1};
    bool uses_world = false;
    std::optional<gdi::Font> font;
};

struct RunGlyph {
    uint16_t code;
    float advance;  // with the gap to the next glyph once that is known
    float gap;      // between the previous glyph's end and this one
};

struct Run {
    RunGlyph glyphs[WIN32_RUN_GLYPHS];
    int count = 0;
    int x0 = 0, y0 = 0;
    int baseline = 0;
    float expected_x = 0;
    bool wide = false;
};

TextFrame frame;
Run run;

void Report(const char* text, const char* suffix = nullptr) { Graphics_Report(text, suffix); }

bool Tracing() { return (Win32_Trace() & WIN32_TRACE_TEXT) != 0; }

// Graph_NT 0 means "not known yet": the context is asked once whether it
// takes world transforms.
void TestWorldTransforms(gdi::DeviceContext& dc) {
    if (Win32_Settings.Graph_NT != 0) return;
    gdi::SaveDC(dc);
    gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED);
    bool ok = gdi::SetWorldTransform(dc, gdi::XForm{});
    Win32_Settings.Graph_NT = ok ? 1 : -1;
    gdi::ModifyWorldTransform(dc, nullptr, gdi::MWT_IDENTITY);
    gdi::SetGraphicsMode(dc, gdi::GM_COMPATIBLE);
    gdi::RestoreDC(dc, -1);
}

// Sets the text transform turning about (x, y): true when it is in force
// (the caller then undoes it with EndWorld).
bool BeginWorld(gdi::DeviceContext& dc, int x, int y, const char* who) {
    if (!frame.uses_world || Win32_Settings.Graph_NT == -1) return false;
    const double* m = frame.world;
    gdi::XForm xf{m[0], m[1], m[2], m[3], x - m[0] * x - m[2] * y, y - m[1] * x - m[3] * y};
    gdi::SaveDC(dc);
    gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED);
    if (gdi::SetWorldTransform(dc, xf)) return true;
    Report(who, "can't set World Transformations");
    Win32_Settings.Graph_NT = -1;
    gdi::SetGraphicsMode(dc, gdi::GM_COMPATIBLE);
    gdi::RestoreDC(dc, -1);
    return false;
}

void EndWorld(gdi::DeviceContext& dc) {
    gdi::ModifyWorldTransform(dc, nullptr, gdi::MWT_IDENTITY);
    gdi::SetGraphicsMode(dc, gdi::GM_COMPATIBLE);
    gdi::RestoreDC(dc, -1);
}

std::string FaceName(const FontRecord* r) {
    std::string face = r->face_name ? r->face_name : "";
    if (face.size() > FACE_NAME_CHARACTERS) face.resize(FACE_NAME_CHARACTERS);
    return face;
}

// The average character width of the face at an em of size pixels,
// measured once per record in a memory context.
void MeasureAverageWidth(FontRecord* r, const gdi::LogFont& measuring) {
    if (r->device[FONT_AVERAGE_WIDTH] != 0) return;
    auto memory = gdi::DeviceContext::create_image(1, 1);
    std::optional<gdi::Font> font = memory ? gdi::CreateFontIndirect(measuring) : std::nullopt;
    gdi::TextMetric metrics;
    if (!font) {
        Report("Can't determine average width of font:", r->face_name);
        return;
    }
    gdi::SelectFont(*memory, *font);
    if (gdi::GetTextMetrics(*memory, &metrics) && metrics.ave_char_width > 0)
        r->device[FONT_AVERAGE_WIDTH] = metrics.ave_char_width;
}

uint16_t CodeOf(const FontRecord* r, uint8_t c) {
    if (r->map16) return r->map16[c];
    if (r->map8) return r->map8[c];
    return c;
}

// Rounds halves away from zero.
int RoundAway(float v) { return int(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); }

// ExtTextOut's deltas of the run, by "TextOutMode".
void Deltas(gdi::DeviceContext& dc, int* deltas) {
    const int n = run.count;
    int mode = Win32_Settings.TextOutMode;
    std::vector<int> widths(size_t(n), 0);
    if (mode == 2) {
        int table[256];
        int block = -1;
        for (int i = 0; i < n && mode == 2; ++i) {
            int high = run.wide ? run.glyphs[i].code >> 8 : 0;
            if (high != block) {
                bool ok = run.wide ? gdi::GetCharWidth32W(dc, unsigned(high) << 8, (unsigned(high) << 8) + 255, table)
                                   : gdi::GetCharWidth32A(dc, 0, 255, table);
                if (!ok) {
                    Report("XXFlush-WARNING: ", run.wide ? "GetCharWidthW failed. Use Accurate mode."
                                                         : "GetCharWidthA failed. Use Accurate mode.");
                    mode = 1;
                }
                block = high;
            }
            widths[size_t(i)] = table[run.glyphs[i].code & 0xFF];
        }
    }
    if (mode == 1) {
        double sum = 0;
        int previous = 0;
        for (int i = 0; i < n; ++i) {
            sum += run.glyphs[i].advance;
            int p = int(sum + 0.5);
            deltas[i] = p - previous;
            previous = p;
        }
    } else if (mode == 2) {
        // GDI keeps its hinted widths; the spaces between words absorb the
        // difference, so the run still ends where the typesetting put it.
        double total = 0, spaces = 0, gdi_total = 0;
        std::vector<bool> space(size_t(n), false);
        for (int i = 0; i < n; ++i) {
            float gap = i + 1 < n ? run.glyphs[i + 1].gap : 0;
            float own = run.glyphs[i].advance - gap;
            total += run.glyphs[i].advance;
            deltas[i] = widths[size_t(i)];
            if (gap <= -1) {
                deltas[i] = RoundAway(run.glyphs[i].advance);
            } else if (gap >= own / 10 && gap > 0) {
                space[size_t(i)] = true;
                spaces += gap;
            }
            gdi_total += deltas[i];
        }
        double k = spaces >= 1 ? (total - gdi_total) / spaces : 1;
        for (int i = 0; i + 1 < n; ++i)
            if (space[size_t(i)]) deltas[i] = int(widths[size_t(i)] + k * run.glyphs[i + 1].gap + 0.5);
    } else {
        for (int i = 0; i < n; ++i) deltas[i] = int(run.glyphs[i].advance + 0.5f);
    }
    if (n > 0) deltas[n - 1] = 0;
}

void TraceRun(const int* deltas, int mode) {
    char head[64];
    std::snprintf(head, sizeof head, "XXFlush %d(%d,%d) ", mode, run.x0, run.y0);
    std::string text;
    for (int i = 0; i < run.count; ++i) {
        uint16_t code = run.glyphs[i].code;
        if (run.wide) text += char(code >> 8 ? code >> 8 : '.');
        text += char(code & 0xFF ? code & 0xFF : '.');
    }
    Report(head, text.c_str());
    std::string line;
    for (int i = 0; i < run.count; ++i) {
        char item[64];
        std::snprintf(item, sizeof item, "%d(%g+%g) ", deltas[i], double(run.glyphs[i].advance),
                      double(run.glyphs[i].gap));
        line += item;
        if (line.size() > 64) {
            Report("XXFlush-Delta: ", line.c_str());
            line.clear();
        }
    }
    if (!line.empty()) Report("XXFlush-Delta: ", line.c_str());
}

// The font goes in again before each drawing: a page's end restores the
// context to its state before the page, which takes the font out, while
// the show engine selects a font again only when it changes.
void UseFrameFont(gdi::DeviceContext& dc) {
    if (frame.font) gdi::SelectFont(dc, *frame.font);
}

bool DrawRun(gdi::DeviceContext& dc, const int* deltas) {
    UseFrameFont(dc);
    if (run.wide) {
        std::vector<uint16_t> codes(size_t(run.count));
        for (int i = 0; i < run.count; ++i) codes[size_t(i)] = run.glyphs[i].code;
        return gdi::ExtTextOutW(dc, run.x0, run.y0, codes.data(), run.count, deltas);
    }
    std::string codes(size_t(run.count), '\0');
    for (int i = 0; i < run.count; ++i) codes[size_t(i)] = char(run.glyphs[i].code);
    return gdi::ExtTextOutA(dc, run.x0, run.y0, codes.data(), run.count, deltas);
}

// The direct mode: a string drawn at once with the font's own advances.
void DrawDirect(gdi::DeviceContext& dc, const FontRecord* r, float x, float y, const uint8_t* bytes, int length) {
    int xd = int(x + frame.ox + 0.5f), yd = int(y + frame.oy + 0.5f);
    UseFrameFont(dc);
    bool world = BeginWorld(dc, xd, yd, "XXTextOut-WARNING: ");
    if (r->map16) {
        std::vector<uint16_t> codes(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) codes[size_t(i)] = r->map16[bytes[i]];
        gdi::TextOutW(dc, xd, yd, codes.data(), length);
    } else {
        std::string codes(size_t(length), '\0');
        for (int i = 0; i < length; ++i) codes[size_t(i)] = char(CodeOf(r, bytes[i]));
        gdi::TextOutA(dc, xd, yd, codes.data(), length);
    }
    if (world && Win32_Settings.Graph_NT == 1) EndWorld(dc);
}

}  // namespace

void XXResetRun() {
    run.count = 0;
    run.expected_x = 0;
}

void Win32_FlushText() {
    if (gdi::DeviceContext* dc = Win32_Context()) XXFlush(*dc, 0);
}

void XXFlush(gdi::DeviceContext& dc, int x) {
    if (run.count > 0) {
        int deltas[WIN32_RUN_GLYPHS];
        Deltas(dc, deltas);
        bool world = BeginWorld(dc, run.x0, run.y0, "XXFlush-WARNING: ");
        bool drawn = DrawRun(dc, deltas) || DrawRun(dc, deltas);
        if (!drawn) {
            char text[128];
            std::snprintf(text, sizeof text, "ExtTextOut(%p,%d,%d,0,NULL,<String>,%d,<Delta>) -> %X ",
                          static_cast<void*>(&dc), run.x0, run.y0, run.count, 0u);
            Report("XXFlush-ERROR: ", text);
        }
        if (!drawn || Tracing()) TraceRun(deltas, Win32_Settings.TextOutMode);
        if (world && Win32_Settings.Graph_NT == 1) EndWorld(dc);
    }
    run.count = 0;
    run.expected_x = float(x);
}

int Win32_SelectFont() {
    gdi::DeviceContext* dc = Win32_Context();
    if (dc) XXFlush(*dc, 0);
    GState& g = PS_GState;
    FontRecord* r = g.font;
    if (!r || !dc) return 1;
    const float size = PS_Show.funit;
    float ux = size, uy = 0, vx = 0, vy = size;
    Matrix_DTransform(&g.font_matrix, &ux, &uy);
    Matrix_DTransform(&g.CTM, &ux, &uy);
    Matrix_DTransform(&g.font_matrix, &vx, &vy);
    Matrix_DTransform(&g.CTM, &vx, &vy);
    double escapement = std::atan2(double(uy), double(ux)) * 180 / PI * 10;
    double length = std::hypot(double(ux), double(uy));
    double cross = double(ux) * vy - double(uy) * vx;
    double height = length > 0 ? std::fabs(cross) / length : 0;
    double aspect = height > 0 ? length / height : 1;
    double theta = std::atan2(double(uy), double(ux));
    frame.r[0] = float(std::cos(theta)), frame.r[1] = float(-std::sin(theta));
    frame.r[2] = float(std::sin(theta)), frame.r[3] = float(std::cos(theta));
    frame.ox = g.font_matrix.tx, frame.oy = g.font_matrix.ty;
    Matrix_DTransform(&g.CTM, &frame.ox, &frame.oy);

    // The skew test compares the axes' cosine, not their raw dot product:
    // device coordinates run to thousands, and the rounding of a mere
    // rotation would otherwise count as skew (and make the text italic).
    double v_length = std::hypot(double(vx), double(vy));
    double dot = length > 0 && v_length > 0 ? (double(vx) * ux + double(vy) * uy) / (length * v_length) : 0;
    frame.uses_world = false;
    if (Win32_Settings.Graph_NT != -1 && (std::fabs(dot) > SKEW_COSINE || cross < 0)) {
        TestWorldTransforms(*dc);
        if (Win32_Settings.Graph_NT == 1 && height > 0) {
            // p -> p N^-1 S FontMatrix CTM: the GDI font's own height and
            // width taken out, its y axis turned to the font's.
            Matrix world = g.CTM, fm = g.font_matrix;
            const Matrix own = {float(size / (height * aspect)), 0, 0, float(-size / height), 0, 0};
            world.tx = world.ty = fm.tx = fm.ty = 0;
            Matrix_Concat(&world, &fm);
            Matrix_Concat(&world, &own);
            frame.world[0] = world.a, frame.world[1] = world.b, frame.world[2] = world.c, frame.world[3] = world.d;
            frame.uses_world = true;
            escapement = 0;
            dot = 0;
        }
    }
    frame.extend = float(length / 65536.0);

    gdi::LogFont log;
    log.height = -int(size);
    log.weight = r->device[FONT_WEIGHT];
    log.italic = std::fabs(dot) <= SKEW_COSINE ? r->device[FONT_ITALIC] != 0 : true;
    log.face_name = FaceName(r);
    MeasureAverageWidth(r, log);
    log.height = int(-height);
    log.width = int(r->device[FONT_AVERAGE_WIDTH] * length / size);
    // The context's logical space has y up, like the device space the
    // angle was measured in, so the angle goes to GDI with its own sign.
    log.escapement = int(escapement);
    frame.font = gdi::CreateFontIndirect(log);
    UseFrameFont(*dc);
    return 1;
}

int Win32_TextOut(float x, float y, const char* bytes, int length, float, float) {
    if (gdi::DeviceContext* dc = Win32_Context()) XXTextOut(*dc, x, y, bytes, length, frame.extend);
    return 1;
}

int XXTextOut(gdi::DeviceContext& dc, float x, float y, const char* text, int length, float extend) {
    const FontRecord* r = PS_GState.font;
    if (!r || length <= 0) return 0;
    if (Tracing()) {
        char head[160];
        std::snprintf(head, sizeof head, "INFO: XXTextOut - hDC=0x%p, fx=%g, fy=%g, Extend=%g, Str=",
                      static_cast<void*>(&dc), double(x), double(y), double(extend));
        Report(head, std::string(text, size_t(length)).c_str());
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (!r->widths || Win32_Settings.TextOutMode == 0) {
        DrawDirect(dc, r, x, y, bytes, length);
        return length;
    }
    float rx = frame.r[0] * x + frame.r[2] * y;
    float ry = frame.r[1] * x + frame.r[3] * y;
    int baseline = int(ry + 0.5f);
    if (run.count > 0 &&
        (baseline != run.baseline || run.glyphs[run.count - 1].advance + rx - run.expected_x <= 0))
        XXFlush(dc, 0);
    const float string_rx = rx;
    for (int i = 0; i < length; ++i) {
        if (run.count == WIN32_RUN_GLYPHS) {
            Report("WARNING: XXtextOut ", "flush too long string");
            XXFlush(dc, 0);
        }
        float advance = float(r->widths[bytes[i]]) * extend;
        RunGlyph& glyph = run.glyphs[run.count];
        glyph.gap = 0;
        if (run.count > 0) {
            glyph.gap = rx - run.expected_x;
            run.glyphs[run.count - 1].advance += glyph.gap;
        } else {
            // The run starts at this glyph: the string's origin moved
            // along the baseline by what the string drew before it.
            float along = rx - string_rx;
            run.x0 = int(x + along * frame.r[0] + frame.ox + 0.5f);
            run.y0 = int(y - along * frame.r[1] + frame.oy + 0.5f);
            run.baseline = baseline;
        }
        run.wide = r->map16 != nullptr;
        glyph.code = CodeOf(r, bytes[i]);
        glyph.advance = advance;
        ++run.count;
        rx += advance;
        run.expected_x = rx;
    }
    return length;
}
