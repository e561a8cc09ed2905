/*
 * Each driver procedure here turns its arguments into one line of text and appends it to a log
 * shared by the whole file, without drawing anything. RecordingDriver_Make puts these procedures
 * in a driver record; a test then draws through that record and reads the log back as a vector or
 * as one joined string. Parameters are the one other state kept: SetParam stores them in a map
 * that GetParam reads. Return values are fixed, except that GetParam's depends on whether the name
 * was set before.
 */
#include "graphics/tests/recording_driver.h"

#include <cstdio>
#include <map>

namespace {

std::vector<std::string> log_lines;
// Clearing the log leaves this map alone, so a value set through one record is still found by a
// later one in the same process.
std::map<std::string, int> parameters;

const char* const DEFAULT_DEVICES[] = {"Display", "Printer", nullptr};

// Six significant digits hide the noise of floats widened to double: 0.1f prints as 0.1, while
// 1234567 becomes 1.23457e+06.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void record(const std::string& line) { log_lines.push_back(line); }

// Pads to at least six hex digits, so 0x80ff is logged as 0x0080ff and logged colours compare as
// plain text.
std::string colour(PackedColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(c));
    return text;
}

int Attach(void* dc) { record(dc ? "Attach context" : "Attach none"); return 1; }
int StartDoc(const char* output, int pages) {
    record("StartDoc " + std::string(output ? output : "(none)") + " " + std::to_string(pages));
    return 1;
}
int EndDoc() { record("EndDoc"); return 1; }
int InitGraphics() { record("InitGraphics"); return 1; }
int BeginPage(int page, float zoom, int* origin) {
    std::string line = "BeginPage " + std::to_string(page) + " " + number(zoom);
    if (origin) line += " origin " + std::to_string(origin[0]) + " " + std::to_string(origin[1]);
    record(line);
    return 1;
}
int EndPage() { record("EndPage"); return 1; }
int SetParam(const char* name, int value) {
    record("SetParam " + std::string(name ? name : "") + " " + std::to_string(value));
    parameters[name ? name : ""] = value;
    return 1;
}
int GetParam(const char* name, int* value) {
    record("GetParam " + std::string(name ? name : ""));
    auto it = parameters.find(name ? name : "");
    // A name never set gives 0 and leaves *value untouched, though the request is already in the
    // log.
    if (it == parameters.end()) return 0;
    *value = it->second;
    return 1;
}
int SelectFont() { record("SelectFont"); return 1; }
int SetColor(PackedColor c) { record("SetColor " + colour(c)); return 1; }
int TextOut(float x, float y, const char* bytes, int length, float xadv, float yadv) {
    // The length bounds the text, not a terminator, so zero bytes inside it are kept; null bytes
    // are logged as "()".
    record("TextOut " + number(x) + " " + number(y) + " (" + std::string(bytes, bytes ? length : 0) + ") " +
           number(xadv) + " " + number(yadv));
    return 1;
}
// Logs only the count; the points stay unconverted.
int LPtoDP(int (*)[2], int count) { record("LPtoDP " + std::to_string(count)); return 0; }
int Stroke(const PathElement* path, int count) {
    record("Stroke " + std::to_string(count) + ": " + RecordingDriver_Path(path, count));
    return 1;
}
int Fill(const PathElement* path, int count, int rule) {
    record("Fill " + std::to_string(count) + " rule " + std::to_string(rule) + ": " +
           RecordingDriver_Path(path, count));
    return 1;
}
int Shading(ShadingRecord* s) { record(s ? "Shading record" : "Shading none"); return 0; }
int Clip(const PathElement* path, int count, int rule) {
    std::string line = "Clip " + std::to_string(count) + " rule " + std::to_string(rule);
    // An empty path drops the colon too, unlike in Stroke and Fill, which always write it.
    if (count > 0) line += ": " + RecordingDriver_Path(path, count);
    record(line);
    return 1;
}
// Returns 0 and writes nothing through its pointer arguments.
int Image_Begin(ImageRecord*, int kind, void**, uint8_t*) { record("Image_Begin " + std::to_string(kind)); return 0; }
int Image_Data(ImageRecord*, const uint8_t*, int length) { record("Image_Data " + std::to_string(length)); return 1; }
int Image_End(ImageRecord*, uint8_t*, int components, int, int) {
    record("Image_End " + std::to_string(components));
    return 1;
}
int Emphasize(PackedColor c) { record("Emphasize " + colour(c)); return 1; }
int SetIcon(float x, float y, DriverIcon* icon, int dx, int dy) {
    record("SetIcon " + number(x) + " " + number(y) + " " +
           std::string(icon && icon->resource ? icon->resource : "(none)") + " " + std::to_string(dx) + " " +
           std::to_string(dy));
    return 1;
}

}  // namespace

DeviceDriver RecordingDriver_Make(const char* name, const char* const* devices) {
    // Value initialization leaves any member not assigned below null or zero.
    DeviceDriver d{};
    d.name = name;
    d.devices = devices ? devices : DEFAULT_DEVICES;
    // The first entry is read unconditionally, so a caller's list needs at least one element.
    d.current_device = d.devices[0];
    d.Attach = Attach;
    d.StartDoc = StartDoc;
    d.EndDoc = EndDoc;
    d.InitGraphics = InitGraphics;
    d.BeginPage = BeginPage;
    d.EndPage = EndPage;
    d.SetParam = SetParam;
    d.GetParam = GetParam;
    d.SelectFont = SelectFont;
    d.SetColor = SetColor;
    d.TextOut = TextOut;
    d.LPtoDP = LPtoDP;
    d.Stroke = Stroke;
    d.Fill = Fill;
    d.Shading = Shading;
    d.Clip = Clip;
    d.Image_Begin = Image_Begin;
    d.Image_Data = Image_Data;
    d.Image_End = Image_End;
    d.Emphasize = Emphasize;
    d.SetIcon = SetIcon;
    return d;
}

// This is the live log, so later driver calls show up through the reference and may invalidate
// iterators into it.
std::vector<std::string>& RecordingDriver_Log() { return log_lines; }

void RecordingDriver_Clear() { log_lines.clear(); }

std::string RecordingDriver_Text() {
    std::string text;
    for (const std::string& line : log_lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::string RecordingDriver_Path(const PathElement* path, int count) {
    // Indexed by the element kind, so the order must follow the numeric values of the path
    // constants.
    static const char* const KINDS[] = {"m", "l", "c", "e", "z", "clip5", "clip6"};
    std::string text;
    // A count of zero yields an empty string without touching path, which may then be null.
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        const int kind = path[i].kind;
        text += kind >= 0 && kind <= 6 ? KINDS[kind] : "?";
        // Kinds past the curve end print without coordinates: 4 gives "z" and 9 gives "?", but a
        // negative kind gives "?" followed by x and y.
        if (kind <= PATH_CURVE_END) text += " " + number(path[i].x) + " " + number(path[i].y);
    }
    return text;
}
