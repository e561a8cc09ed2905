// pdfmark, as documents made for Distiller give their hypertext (hyperref
// with the dvips driver writes them as "ps:" specials): /ANN links become
// the page's link annotations in PDF and link elements in SVG, /DEST named
// destinations at the current point, /OUT the document outline, /DOCINFO
// the entries of the information dictionary (hyperref's pdftitle,
// pdfauthor, ...). Other kinds are dropped. Coordinates are those of the user
// space the pdfmark runs in, as Distiller takes them. Actions that would
// start programs or open other documents (Launch, GoToR) are dropped.
#include "writers/pdfwrite_pdfmark.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_outline.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

PDFMarkState PDFWrite_Marks;

namespace {

const PSObject* find_pair(const PSObject* pairs, int count, const char* key) {
    for (int i = 0; i + 1 < count; i += 2)
        if (PS_typeof(pairs[i]) == PS_NAME && std::strcmp(PS_namestring(static_cast<int32_t>(pairs[i].value.word)), key) == 0)
            return &pairs[i + 1];
    return nullptr;
}

const PSObject* lookup(const PSObject* dict, const char* key) {
    if (!dict || PS_typeof(*dict) != PS_DICT || !dict->value.dict) return nullptr;
    const int32_t id = PS_intern(key, -1);
    return id < 0 ? nullptr : PS_lookup(dict->value.dict, id);
}

bool pair_number(const PSObject& o, double* value) {
    if (PS_typeof(o) == PS_INTEGER) *value = o.value.integer;
    else if (PS_typeof(o) == PS_REAL) *value = o.value.real;
    else return false;
    return std::isfinite(*value);
}

// A name's or a string's text; empty for anything else.
std::string text(const PSObject* o) {
    if (!o) return {};
    if (PS_typeof(*o) == PS_NAME) {
        size_t length = 0;
        const char* bytes = PS_nametext(static_cast<int32_t>(o->value.word), &length);
        return std::string(bytes, length);
    }
    if (PS_typeof(*o) == PS_STRING) return std::string(o->value.string, o->length);
    return {};
}

// Up to n numbers of an array; false when it holds anything else.
bool numbers(const PSObject* o, double* values, int n) {
    if (!o || PS_typeof(*o) != PS_ARRAY || static_cast<int>(o->length) != n) return false;
    for (int i = 0; i < n; ++i)
        if (!pair_number(o->value.array[i], &values[i])) return false;
    return true;
}

// Where the link goes: "#name" for a destination of this document, the
// URI for a web link; empty for actions that are not taken.
std::string link_target(const PSObject* pairs, int count) {
    if (const PSObject* dest = find_pair(pairs, count, "Dest")) return "#" + text(dest);
    const PSObject* action = find_pair(pairs, count, "Action");
    if (!action) action = find_pair(pairs, count, "A");
    if (!action) return {};
    if (PS_typeof(*action) == PS_NAME) return {};
    std::string kind = text(lookup(action, "S"));
    if (kind.empty()) kind = text(lookup(action, "Subtype"));
    if (kind == "URI") return text(lookup(action, "URI"));
    if (kind == "GoTo") {
        const std::string dest = text(lookup(action, "D"));
        return dest.empty() ? std::string() : "#" + dest;
    }
    return {};
}

// The user-space point in the writer's device units.
void to_device(double x, double y, float* dx, float* dy) {
    *dx = static_cast<float>(x);
    *dy = static_cast<float>(y);
    Matrix_Transform(&PS_GState.CTM, dx, dy);
}

// Device units per user-space unit, for border widths.
double user_scale() {
    const Matrix& m = PS_GState.CTM;
    return std::sqrt(std::fabs(static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c));
}

// The annotation's border and colour, in points.
std::string link_extra(const PSObject* pairs, int count) {
    double border[3] = {0, 0, 0};
    const bool bordered = numbers(find_pair(pairs, count, "Border"), border, 3);
    char extra[160];
    std::snprintf(extra, sizeof extra, "/Border[0 0 %.3g]", bordered ? border[2] * user_scale() * 0.072 : 0.0);
    std::string result = extra;
    double colour[3];
    const PSObject* c = find_pair(pairs, count, "Color");
    if (!c) c = find_pair(pairs, count, "C");
    if (numbers(c, colour, 3)) {
        std::snprintf(extra, sizeof extra, "/C[%.3g %.3g %.3g]", colour[0], colour[1], colour[2]);
        result += extra;
    }
    return result;
}

void svg_link(const std::string& target, float x0, float y0, float x1, float y1) {
    SVGWrite_BeginLink(target.c_str());
    // An unresolved target has no tag: nothing to wrap.
    if (!PDFWrite.link_tag[0]) return;
    SVGWrite_OpenPendingLink();
    char rect[200];
    std::snprintf(rect, sizeof rect, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
                  "pointer-events=\"all\"/>", x0 * 0.072, -y1 * 0.072, (x1 - x0) * 0.072, (y1 - y0) * 0.072);
    SVGWrite_Special(rect);
    SVGWrite_EndLink();
}

void annotation(const PSObject* pairs, int count) {
    if (text(find_pair(pairs, count, "Subtype")) != "Link") return;
    double r[4];
    if (!numbers(find_pair(pairs, count, "Rect"), r, 4)) return;
    const std::string target = link_target(pairs, count);
    if (target.empty() || target == "#") return;
    float x[2], y[2];
    to_device(r[0], r[1], &x[0], &y[0]);
    to_device(r[2], r[3], &x[1], &y[1]);
    const float x0 = std::fmin(x[0], x[1]), x1 = std::fmax(x[0], x[1]);
    const float y0 = std::fmin(y[0], y[1]), y1 = std::fmax(y[0], y[1]);
    if (PDFWrite.format == PDFWRITE_SVG) {
        svg_link(target, x0, y0, x1, y1);
        return;
    }
    PDFWrite_AddLink(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                     static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)), target.c_str(),
                     link_extra(pairs, count).c_str());
}

// The destination lies at the current point: where the document made it.
void destination(const PSObject* pairs, int count) {
    const std::string name = text(find_pair(pairs, count, "Dest"));
    if (name.empty() || PDFWrite.current_page < 0) return;
    PDFWrite_Destination(name.c_str(), PDFWrite.current_page, -PS_GState.point[1]);
}

// Distiller's outline gives each item the count of its children, which
// follow it in document order: the outline's counted placing.
void mark_outline(const PSObject* pairs, int count) {
    const std::string title = text(find_pair(pairs, count, "Title"));
    const std::string dest = text(find_pair(pairs, count, "Dest"));
    double children = 0;
    const PSObject* n = find_pair(pairs, count, "Count");
    if (n && !pair_number(*n, &children)) children = 0;
    if (!PDFWrite_Marks.outline_taken) {
        // The document's own bookmarks replace an outline made elsewhere.
        PDFWrite_ResetOutlines();
        PDFWrite_Marks.outline_taken = true;
    }
    PDFWrite_AddOutline(static_cast<int>(std::fmax(-1e6, std::fmin(children, 1e6))),
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()),
                        dest.c_str(), OUTLINE_COUNTED);
}

// String entries only; the producer is the writer's own. A document gives
// a handful of them: more than kMaxInfo are dropped.
constexpr size_t kMaxInfo = 64;

void document_info(const PSObject* pairs, int count) {
    std::vector<std::pair<std::string, std::string>>& info = PDFWrite_Marks.info;
    for (int i = 0; i + 1 < count; i += 2) {
        if (PS_typeof(pairs[i]) != PS_NAME || PS_typeof(pairs[i + 1]) != PS_STRING) continue;
        const std::string key = text(&pairs[i]);
        if (key.empty() || key == "Producer") continue;
        std::string value = text(&pairs[i + 1]);
        bool replaced = false;
        for (auto& entry : info)
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced && info.size() < kMaxInfo) info.emplace_back(key, std::move(value));
    }
}

}  // namespace

void PDFWrite_PutDocumentInfo() {
    PSStream* s = PDFWrite.object_stream;
    for (const auto& [key, value] : PDFWrite_Marks.info) {
        PDFWrite_PutName(s, key.c_str());
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutTextString(reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
        PDFWrite_PutByte(s, '\n');
    }
}

bool PDFMark_PreviewLink(const PSObject* pairs, int count, std::string* target, double rect[4]) {
    if (text(find_pair(pairs, count, "Subtype")) != "Link" || !numbers(find_pair(pairs, count, "Rect"), rect, 4))
        return false;
    *target = link_target(pairs, count);
    if (target->empty()) {
        const PSObject* action = find_pair(pairs, count, "Action");
        if (!action) action = find_pair(pairs, count, "A");
        if (action && PS_typeof(*action) == PS_DICT && text(lookup(action, "S")) == "Launch") {
            const std::string file = text(lookup(action, "F"));
            if (!file.empty()) *target = "run:" + file;
        }
    }
    return !target->empty() && *target != "#";
}

std::string PDFMark_DestinationName(const PSObject* pairs, int count) { return text(find_pair(pairs, count, "Dest")); }

void PDFWrite_ResetMarks() { PDFWrite_Marks = PDFMarkState{}; }

void PDFWrite_Mark(const char* kind, const PSObject* pairs, int count) {
    if (!PDFWrite.next_object || !kind) return;
    if (std::strcmp(kind, "ANN") == 0) annotation(pairs, count);
    else if (std::strcmp(kind, "DEST") == 0) destination(pairs, count);
    else if (std::strcmp(kind, "OUT") == 0) mark_outline(pairs, count);
    else if (std::strcmp(kind, "DOCINFO") == 0) document_info(pairs, count);
}
