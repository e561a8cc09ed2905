/*
 * Gives a draw target whose callbacks store what they are handed, so a test can inspect drawing
 * without rendering it. Each callback recovers the recorder from its context, appends to the
 * shared log and, in most cases, adds a record to a typed list. Order across kinds of call is kept
 * only in the log. Page and colour are running state: page_start and set_color must come before
 * the text they are to apply to.
 */
#include "recording_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "dvi/tex_font.h"

namespace {

RecordingTarget* self(void* context)
{
    return static_cast<RecordingTarget*>(context);
}

// Unused arguments are harmless, as snprintf ignores extras, but fmt may use only double
// conversions. With %g the log keeps six significant digits: 1234567 prints as 1.23457e+06.
std::string format(const char* fmt, double a, double b = 0, double c = 0, double d = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, fmt, a, b, c, d);
    return text;
}

std::string hex(double r, double g, double b)
{
    // Clamping keeps each component to two hex digits, so the result with its terminator exactly
    // fills text[8]. Halves round up: 0.5 gives 127.5, then 128, printed as 80.
    auto byte = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

}  // namespace

std::string Color_Spec_To_Hex(const std::string& spec)
{
    std::istringstream in(spec);
    std::string model;
    in >> model;
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    if (model == "rgb" && v.size() == 3)
        return hex(v[0], v[1], v[2]);
    if (model == "gray" && v.size() == 1)
        return hex(v[0], v[0], v[0]);
    // Black is added to each ink and the sum capped at 1 before inverting: "cmyk 0 1 1 0" gives
    // #ff0000.
    if (model == "cmyk" && v.size() == 4)
        return hex(1 - std::min(1.0, v[0] + v[3]), 1 - std::min(1.0, v[1] + v[3]),
                   1 - std::min(1.0, v[2] + v[3]));
    if (model == "Red")
        return "#ff0000";
    // Unknown names, and models with the wrong number of components, end up black.
    return "#000000";
}

RecordingTarget::RecordingTarget()
{
    // The callbacks capture nothing and find the recorder through this pointer, so it must stay at
    // the same address while the target is in use.
    target_.context = this;
    target_.page_start = [](void* c, const DVI_PageStart& p) {
        self(c)->pages.push_back({p.page, p.background, p.color_stack, {}});
        self(c)->log.push_back("page_start " + std::to_string(p.page) + " background=" + p.background
                               + " stack=" + p.color_stack);
    };
    target_.page_end = [](void* c, double x, double y) {
        self(c)->log.push_back(format("page_end %g %g", x, y));
    };
    target_.text_run = [](void* c, const DVI_TextRun& run) {
        RecordingTarget* t = self(c);
        // Text drawn before the first page_start is recorded under page -1.
        int page = t->pages.empty() ? -1 : t->pages.back().page;
        // Each character has its own horizontal position from char_h, while v, scale, colour and
        // page are shared by the run.
        for (int i = 0; i < run.count; ++i)
            t->chars.push_back({run.font->name, run.codes[i], run.char_h[i], run.v, run.scale,
                                t->current_color, page});
        t->log.push_back("text " + run.font->name + " "
                         + std::string(reinterpret_cast<const char*>(run.codes), run.count));
    };
    target_.rule = [](void* c, double x, double y, double w, double h) {
        self(c)->rules.push_back({x, y, w, h, self(c)->current_color});
        self(c)->log.push_back(format("rule %g %g %g %g", x, y, w, h));
    };
    target_.set_color = [](void* c, const char* spec) {
        self(c)->colors.push_back(spec);
        self(c)->current_color = spec;
        self(c)->log.push_back(std::string("color ") + spec);
    };
    target_.fill_background = [](void* c, const char* spec) {
        // A fill before any page has no page to join, so it appears only in the log.
        if (!self(c)->pages.empty())
            self(c)->pages.back().fills.push_back(spec);
        self(c)->log.push_back(std::string("fill ") + spec);
    };
    target_.postscript = [](void* c, DVI_PSKind kind, const char* text, double x, double y) {
        self(c)->postscript.push_back({kind, text, x, y});
        self(c)->log.push_back("ps " + std::to_string(static_cast<int>(kind)) + " " + text);
    };
    target_.figure = [](void* c, const DVI_Figure& f) {
        RecordedFigure r{f.file, f.x, f.y, {}, f.set};
        std::copy(std::begin(f.values), std::end(f.values), r.values);
        self(c)->figures.push_back(r);
        self(c)->log.push_back(std::string("figure ") + f.file);
    };
    target_.keyword_operator = [](void* c, int32_t code, const char* text, double, double) {
        self(c)->operators.emplace_back(code, text);
        self(c)->log.push_back("operator " + std::to_string(code) + " " + text);
    };
    target_.svg = [](void* c, const char* text) {
        self(c)->svg.push_back(text);
        self(c)->log.push_back(std::string("svg ") + text);
    };
    target_.anchor = [](void* c, const DVI_Anchor& a, const DVI_Rect* rects, int count) {
        self(c)->anchors.push_back({a.kind, a.target, std::vector<DVI_Rect>(rects, rects + count)});
        self(c)->log.push_back("anchor " + std::to_string(static_cast<int>(a.kind)) + " " + a.target
                               + " rects=" + std::to_string(count));
    };
    target_.source_mark = [](void* c, const DVI_SourceMark& m) {
        self(c)->marks.push_back(m);
        self(c)->mark_files.push_back(m.file);
        // The name is read from mark_files at the same index, since both lists grow together. The
        // log line below still uses the caller's m.file.
        self(c)->marks.back().file = "";
        self(c)->log.push_back("source " + std::string(m.file) + ":" + std::to_string(m.line));
    };
    target_.marker = [](void* c, const char* icon, double x, double y, int dx, int dy) {
        self(c)->markers.push_back({icon, x, y, dx, dy});
        self(c)->log.push_back(std::string("marker ") + icon);
    };
}
