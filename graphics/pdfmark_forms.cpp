#include "graphics/pdfmark_forms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "graphics/glyph_cache.h"
#include "graphics/gstate.h"
#include "graphics/image.h"
#include "graphics/matrix.h"
#include "graphics/report.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

// What a form keeps of one driver call, with the graphics state the call
// was made in (stroke parameters, font, matrix): the driver reads them from
// the state when the form is shown.
struct FormCall {
    enum Kind { COLOR, FILL, STROKE, CLIP, SELECT_FONT, TEXT, GLYPH, IMAGE } kind;
    PackedColor color = 0;
    std::vector<PathElement> path;
    int rule = 0;
    std::string bytes;
    float x = 0, y = 0, x_advance = 0, y_advance = 0;
    GlyphBitmap glyph;          // GLYPH: painted with its origin at pixel (x, y)
    Matrix units_to_pixels{};  // GLYPH: the device's map then
    // IMAGE: the record as the driver would have had it, its rows, and the
    // palette block (one-component images).
    ImageRecord image{};
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> colour_block;
    std::shared_ptr<const GState> state;  // shared by calls made in the same state
    size_t counted = 0;                   // bytes it holds, as the limit counts them
};

struct Form {
    std::string name;
    Matrix ctm;       // at the /BP
    int save_level;   // of the /BP
    std::vector<FormCall> calls;
};

// Everything the forms of a page hold: a document drawing without end
// into a form stops being recorded here, as any other store has its limit.
constexpr size_t FORM_BYTES_LIMIT = 64u << 20;
size_t form_bytes = 0;
bool limit_reported = false;

std::vector<Form> open_forms;     // innermost last
DeviceDriver* replaced = nullptr;  // the driver the outermost form took over
std::map<std::string, Form> forms;

void replace_driver(DeviceDriver* from, DeviceDriver* to) {
    if (PS_GState.driver == from) PS_GState.driver = to;
    for (int i = 0; i < PS_Graphics.depth; ++i)
        if (PS_Graphics.stack[i].driver == from) PS_Graphics.stack[i].driver = to;
}

FormCall* record(FormCall::Kind kind, size_t payload) {
    if (open_forms.empty()) return nullptr;
    std::vector<FormCall>& calls = open_forms.back().calls;
    const bool same_state = !calls.empty() && std::memcmp(calls.back().state.get(), &PS_GState, sizeof(GState)) == 0;
    const size_t bytes = sizeof(FormCall) + (same_state ? 0 : sizeof(GState)) + payload;
    if (form_bytes + bytes > FORM_BYTES_LIMIT) {
        if (!limit_reported) Graphics_Report("ERROR: pdfmark form too large, the rest of it is dropped", "");
        limit_reported = true;
        return nullptr;
    }
    form_bytes += bytes;
    FormCall call;
    call.kind = kind;
    call.state = same_state ? calls.back().state : std::make_shared<const GState>(PS_GState);
    call.counted = bytes;
    calls.push_back(std::move(call));
    return &calls.back();
}

void record_path(FormCall::Kind kind, const PathElement* path, int count, int rule) {
    const size_t n = path && count > 0 ? static_cast<size_t>(count) : 0;
    if (FormCall* call = record(kind, n * sizeof(PathElement))) {
        call->path.assign(path, path + n);
        call->rule = rule;
    }
}

int record_color(PackedColor colour) {
    if (FormCall* call = record(FormCall::COLOR, 0)) call->color = colour;
    return 1;
}

int record_fill(const PathElement* path, int count, int rule) {
    record_path(FormCall::FILL, path, count, rule);
    return 1;
}

int record_stroke(const PathElement* path, int count) {
    record_path(FormCall::STROKE, path, count, 0);
    return 1;
}

int record_clip(const PathElement* clip, int count, int rule) {
    record_path(FormCall::CLIP, clip, count, rule);
    return 1;
}

int record_select_font() {
    record(FormCall::SELECT_FONT, 0);
    return 1;
}

int record_text(float x, float y, const char* bytes, int length, float x_advance, float y_advance) {
    const size_t n = bytes && length > 0 ? static_cast<size_t>(length) : 0;
    if (FormCall* call = record(FormCall::TEXT, n)) {
        call->bytes.assign(bytes, n);
        call->x = x;
        call->y = y;
        call->x_advance = x_advance;
        call->y_advance = y_advance;
    }
    return 1;
}

// Questions about the device go to the driver the form took over: text
// modes and device points are its own.
int ask_set_param(const char* name, int value) {
    return replaced && replaced->SetParam ? replaced->SetParam(name, value) : 0;
}
int ask_get_param(const char* name, int* value) {
    return replaced && replaced->GetParam ? replaced->GetParam(name, value) : 0;
}
int ask_device_points(int (*points)[2], int count) {
    return replaced && replaced->LPtoDP ? replaced->LPtoDP(points, count) : 0;
}

int ask_glyph_space(Matrix* units_to_pixels) {
    return replaced && replaced->GlyphSpace ? replaced->GlyphSpace(units_to_pixels) : 0;
}
int ask_glyph_raster(const PathElement* path, int count, GlyphBitmap* out) {
    return replaced && replaced->GlyphRaster ? replaced->GlyphRaster(path, count, out) : 0;
}

int record_glyph(const GlyphBitmap* glyph, int x, int y) {
    if (FormCall* call = record(FormCall::GLYPH, glyph->alpha.size())) {
        call->glyph = *glyph;
        call->x = static_cast<float>(x);
        call->y = static_cast<float>(y);
        ask_glyph_space(&call->units_to_pixels);
    }
    return 1;
}

// The image between its Begin and End: its place in the innermost form.
constexpr size_t NO_IMAGE = static_cast<size_t>(-1);
size_t open_image = NO_IMAGE;

FormCall* image_call() {
    if (open_image == NO_IMAGE || open_forms.empty() || open_image >= open_forms.back().calls.size()) return nullptr;
    return &open_forms.back().calls[open_image];
}

// Images are kept as rows of 8-bit RGB (several components) or as read
// with their palette (one), so that any driver can be given them again.
int record_image_begin(ImageRecord* image, int, void**, uint8_t* palette) {
    const int n = Image_Components(image);
    open_image = NO_IMAGE;
    // Rows of other component counts are not turned into RGB.
    if (n != 1 && n != 3 && n != 4) return 0;
    image->conversion_flags = n > 1 ? IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK : 0;
    FormCall* call = record(FormCall::IMAGE, IMAGE_COLOR_BLOCK);
    if (!call) return 0;
    open_image = open_forms.back().calls.size() - 1;
    call->image = *image;
    call->colour_block.assign(palette - IMAGE_HEADER_BYTES, palette - IMAGE_HEADER_BYTES + IMAGE_COLOR_BLOCK);
    if (n > 1) {
        ImageRecord& rgb = call->image;
        Parse_ColorSpace(PS_make_name(PS_intern("DeviceRGB", 0), false), &rgb.color_space, 0);
        rgb.ImageType = 1;
        rgb.BitsPerComponent = 8;
        rgb.sources = 1;
        rgb.MaskColor = PS_make_null();
        for (int i = 0; i < 6; ++i) rgb.Decode[i] = static_cast<float>(i % 2);
    }
    return 0;
}

int record_image_data(ImageRecord*, const uint8_t* row, int length) {
    FormCall* call = image_call();
    if (!call || length <= 0) return 1;
    // Rows past the limit are left out: the image ends short, as one
    // whose data ran out.
    if (form_bytes + static_cast<size_t>(length) > FORM_BYTES_LIMIT) return 1;
    form_bytes += static_cast<size_t>(length);
    call->counted += static_cast<size_t>(length);
    call->rows.emplace_back(row, row + length);
    return 1;
}

int record_image_end(ImageRecord*, uint8_t* colour_block, int, int, int) {
    FormCall* call = image_call();
    if (call && colour_block) call->colour_block.assign(colour_block, colour_block + IMAGE_COLOR_BLOCK);
    open_image = NO_IMAGE;
    return 1;
}

// Shadings come as fills (no Shading).
DeviceDriver recorder_record() {
    DeviceDriver driver{};
    driver.name = "pdfmark form";
    driver.SetParam = ask_set_param;
    driver.GetParam = ask_get_param;
    driver.SetColor = record_color;
    driver.TextOut = record_text;
    driver.LPtoDP = ask_device_points;
    driver.Stroke = record_stroke;
    driver.Fill = record_fill;
    driver.Clip = record_clip;
    driver.SelectFont = record_select_font;
    driver.Image_Begin = record_image_begin;
    driver.Image_Data = record_image_data;
    driver.Image_End = record_image_end;
    if (replaced && replaced->GlyphSpace && replaced->GlyphRaster && replaced->GlyphPaint) {
        driver.GlyphSpace = ask_glyph_space;
        driver.GlyphRaster = ask_glyph_raster;
        driver.GlyphPaint = record_glyph;
    }
    return driver;
}
DeviceDriver recorder{};

bool is_identity(const Matrix& m) {
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

std::vector<PathElement> moved(const std::vector<PathElement>& path, const Matrix& move) {
    std::vector<PathElement> out = path;
    for (PathElement& e : out)
        if (!Path_IsMarker(e.kind)) Matrix_Transform(&move, &e.x, &e.y);
    return out;
}

// Calls the driver as the form's call was made, in its graphics state
// moved by `move`; the page's own state stays as it was. *clip is the
// form's clip as shown so far: some drivers read the clip from the state.
void replay(DeviceDriver* driver, const FormCall& call, const Matrix& move, const GState& page,
            std::vector<PathElement>* clip) {
    GState state = *call.state;
    state.driver = driver;
    state.path = page.path;
    Matrix ctm = move;
    Matrix_Concat(&ctm, &call.state->CTM);
    state.CTM = ctm;
    Matrix_Transform(&move, &state.point[0], &state.point[1]);
    std::vector<PathElement> path = is_identity(move) ? call.path : moved(call.path, move);
    PathElement* elements = path.empty() ? nullptr : path.data();
    const int count = static_cast<int>(path.size());
    // Some drivers read the path they paint from the state.
    if (call.kind == FormCall::FILL || call.kind == FormCall::STROKE) {
        state.path.elements = state.path.base = elements;
        state.path.count = state.path.capacity = state.path.base_capacity = count;
    }
    if (call.kind == FormCall::CLIP) *clip = path;
    state.clip.elements = state.clip.base = clip->empty() ? nullptr : clip->data();
    state.clip.count = state.clip.capacity = state.clip.base_capacity = static_cast<int32_t>(clip->size());
    PS_GState = state;
    switch (call.kind) {
    case FormCall::COLOR:
        if (driver->SetColor) driver->SetColor(call.color);
        break;
    case FormCall::FILL:
        if (driver->Fill) driver->Fill(elements, count, call.rule);
        break;
    case FormCall::STROKE:
        if (driver->Stroke) driver->Stroke(elements, count);
        break;
    case FormCall::CLIP:
        if (driver->Clip) driver->Clip(elements, count, call.rule);
        break;
    case FormCall::SELECT_FONT:
        if (driver->SelectFont) driver->SelectFont();
        break;
    case FormCall::TEXT: {
        float x = call.x, y = call.y, dx = call.x_advance, dy = call.y_advance;
        Matrix_Transform(&move, &x, &y);
        Matrix_DTransform(&move, &dx, &dy);
        if (driver->TextOut) driver->TextOut(x, y, call.bytes.data(), static_cast<int>(call.bytes.size()), dx, dy);
        break;
    }
    case FormCall::IMAGE: {
        ImageRecord image = call.image;
        image.conversion_flags = 0;
        std::vector<uint8_t> block = call.colour_block;
        void* hook = nullptr;
        if (driver->Image_Begin) driver->Image_Begin(&image, 0, &hook, block.data() + IMAGE_HEADER_BYTES);
        if (driver->Image_Data)
            for (const std::vector<uint8_t>& row : call.rows)
                driver->Image_Data(&image, row.data(), static_cast<int>(row.size()));
        if (driver->Image_End) driver->Image_End(&image, block.data(), Image_Components(&image), 0, 0);
        break;
    }
    case FormCall::GLYPH: {
        // The origin's pixel back to device units, moved, and to pixels.
        float x = call.x, y = call.y;
        if (!is_identity(move)) {
            Matrix to_units = call.units_to_pixels;
            Matrix_Invert(&to_units);
            Matrix_Transform(&to_units, &x, &y);
            Matrix_Transform(&move, &x, &y);
            Matrix_Transform(&call.units_to_pixels, &x, &y);
        }
        if (driver->GlyphPaint) driver->GlyphPaint(&call.glyph, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        break;
    }
    }
}

void forget(Form& form) {
    for (const FormCall& call : form.calls) form_bytes -= std::min(form_bytes, call.counted);
    form.calls.clear();
}

}  // namespace

void PdfmarkForms_Begin(const std::string& name) {
    if (open_forms.empty()) {
        replaced = PS_GState.driver;
        recorder = recorder_record();
        replace_driver(replaced, &recorder);
    }
    open_forms.push_back(Form{name, PS_GState.CTM, PS_SaveLevel(), {}});
    // The form's first text selects its font for whoever shows it.
    PS_Graphics.font_changed = true;
}

void PdfmarkForms_End() {
    if (open_forms.empty()) return;
    Form form = std::move(open_forms.back());
    open_forms.pop_back();
    if (open_forms.empty()) {
        replace_driver(&recorder, replaced);
        replaced = nullptr;
        // The driver's font is still the one selected before the form.
        PS_Graphics.font_changed = true;
    }
    if (form.name.empty()) {
        forget(form);
        return;
    }
    auto old = forms.find(form.name);
    if (old != forms.end()) forget(old->second);
    forms[form.name] = std::move(form);
}

void PdfmarkForms_Show(const std::string& name) {
    const auto found = forms.find(name);
    DeviceDriver* driver = PS_GState.driver;
    if (found == forms.end() || !driver) return;
    const Form& form = found->second;
    // Device units of the /BP back to its user space, then forward through
    // the current matrix.
    Matrix move = PS_GState.CTM;
    Matrix back = form.ctm;
    if (Matrix_InvertChecked(&back) != MatrixInverse::Done) return;
    Matrix_Concat(&move, &back);
    // The same matrix (pgf's groups) moves nothing, not even by rounding.
    const Matrix& now = PS_GState.CTM;
    if (form.ctm.a == now.a && form.ctm.b == now.b && form.ctm.c == now.c && form.ctm.d == now.d &&
        form.ctm.tx == now.tx && form.ctm.ty == now.ty)
        Matrix_Identity(&move);
    const GState page = PS_GState;
    std::vector<PathElement> clip(page.clip.elements, page.clip.elements + page.clip.count);
    for (const FormCall& call : form.calls) replay(driver, call, move, page, &clip);
    PS_GState = page;
    if (driver->Clip) driver->Clip(page.clip.elements, page.clip.count, 0);
    if (driver->SetColor) driver->SetColor(page.color);
    PS_Graphics.font_changed = true;
}

void PdfmarkForms_Close() {
    while (!open_forms.empty()) PdfmarkForms_End();
    for (auto& entry : forms) forget(entry.second);
    forms.clear();
    limit_reported = false;
}

void PdfmarkForms_Restored(int level) {
    while (!open_forms.empty() && open_forms.back().save_level > level) {
        open_forms.back().name.clear();
        PdfmarkForms_End();
    }
    for (auto it = forms.begin(); it != forms.end();) {
        if (it->second.save_level > level) {
            forget(it->second);
            it = forms.erase(it);
        } else {
            ++it;
        }
    }
}
