#include "dvi/render/dvi_ps_target.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/dvi_special_args.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/render/dvi_writer_links.h"
#include "dvi/tex_font.h"
#include "graphics/show.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"

namespace {

const DVI_PSTargetOptions* options_of(void* context)
{
    return static_cast<const DVI_PSTargetOptions*>(context);
}

PSObject name_object(const std::string& text, bool executable)
{
    return PS_make_name(PS_intern_bytes(text.data(), text.size(), 1), executable);
}

int32_t exec_name(const std::string& name)
{
    PSObject object = name_object(name, true);
    return PS_exec(&object, 1, nullptr);
}

void push_real(double value)
{
    PS_push_real(static_cast<float>(value));
}

int32_t moveto(double x, double y)
{
    push_real(x);
    push_real(y);
    return exec_name("moveto");
}

// PostScript that a special carries, in the safe mode: it comes from the
// document, not from the installation. A procedure it leaves open goes on
// in the next special.
int32_t run_document_text(const std::string& text)
{
    int scope = PS_BeginDocument();
    int32_t error = PS_runstring_open(text.c_str(), 1);
    PS_EndDocument(scope);
    return error;
}

void report(int32_t error, const std::string& what)
{
    if (error)
        DVI_Message("ERROR: " + std::string(PS_namestring(error)) + " in " + what);
}

int32_t push_rgb(uint32_t rgb)
{
    push_real(((rgb >> 16) & 255) / 255.0);
    push_real(((rgb >> 8) & 255) / 255.0);
    push_real((rgb & 255) / 255.0);
    return exec_name("setrgbcolor");
}

int32_t define_literal(const char* key, const PSObject& value)
{
    PS_push(name_object(key, false));
    PS_push(value);
    return exec_name("def");
}

// The prolog's per-page procedure in internaldict, when it has one.
int32_t run_internal_bop()
{
    PSObject key = name_object("BOP", false);
    bool ok = false;
    PSObject* procedure = PS_lookup(PS_internaldict, PS_objectkey(key, 1, &ok));
    if (!ok || !procedure) {
        DVI_Message("ERROR: internaldict has no BOP procedure; the page is drawn without it");
        return 0;
    }
    // A procedure met as an object is only pushed: "exec" runs it.
    if (PS_push(*procedure))
        return PSE_stackoverflow;
    return exec_name("exec");
}

// The last font and size selected on this page; a page starts with none.
struct SelectedFont {
    const TeXFont* font = nullptr;
    double size = 0;
};
SelectedFont selected;

void page_start(void* context, const DVI_PageStart& page)
{
    const DVI_PSTargetOptions* options = options_of(context);
    int32_t error = 0;
    if (*page.background) {
        error = exec_name("TeXDict");
        if (!error)
            error = exec_name("begin");
        if (!error)
            error = DVI_PS_Set_Color(page.background, options);
        if (!error)
            error = exec_name("end");
        if (!error)
            error = define_literal("FillPageBody", PS_make_bool(true));
    } else {
        error = push_rgb(options->page_rgb);
        if (!error)
            error = define_literal("FillPageBody", PS_make_bool(options->fill_page));
    }
    if (!error)
        error = define_literal("DVImag", PS_make_real(static_cast<float>(page.mag * options->device_factor)));
    if (!error)
        error = moveto(page.x, page.y);
    if (!error) {
        PS_push_int(page.count0);
        PS_push_int(page.page);
        error = exec_name("bop");
    }
    report(error, "the page start");
    report(run_internal_bop(), "BOP");
    // The page's prolog may have left any font current.
    selected = {};
}

void page_end(void*, double x, double y)
{
    int32_t error = moveto(x, y);
    if (!error)
        error = exec_name("eop");
    report(error, "the page end");
}

void text_run(void*, const DVI_TextRun& run)
{
    if (!run.font || run.count <= 0)
        return;
    if (run.font != selected.font || run.size != selected.size) {
        int32_t error = Select_DVI_Font(run.font, run.size);
        if (error) {
            report(error, "the font " + run.font->name);
            selected = {};
            return;
        }
        selected = {run.font, run.size};
    }
    // The run's width is TeX's: the glyphs' own advances never move the
    // characters off the places the DVI file gave them.
    const float width = run.width > 0 ? static_cast<float>(run.width) : 0.0f;
    if (!Show_StringAt(static_cast<float>(run.x), static_cast<float>(run.y), run.codes, run.count, width))
        report(PSE_limitcheck, "a string of " + run.font->name);
}

void rule(void*, double x, double y, double width, double height)
{
    push_real(x);
    push_real(y);
    push_real(width);
    push_real(-height);
    report(exec_name("rectfill*"), "a rule");
}

void set_color(void* context, const char* spec)
{
    report(DVI_PS_Set_Color(spec, options_of(context)), std::string("the colour ") + spec);
}

void fill_background(void* context, const char* spec)
{
    int32_t error = exec_name("gsave");
    if (!error)
        error = DVI_PS_Set_Color(spec, options_of(context));
    if (!error)
        error = exec_name("fillpage");
    if (!error)
        error = exec_name("grestore");
    report(error, "the background fill");
}

void postscript(void*, DVI_PSKind kind, const char* text, double x, double y)
{
    // The special may select a font of its own: the next run selects again.
    selected = {};
    int32_t error = 0;
    switch (kind) {
    case DVI_PSKind::Literal:
        error = moveto(x, y);
        if (!error)
            error = run_document_text(text);
        if (!error)
            error = moveto(x, y);
        break;
    case DVI_PSKind::RawBegin:
        error = moveto(x, y);
        if (!error)
            error = run_document_text(text);
        break;
    case DVI_PSKind::Raw:
    case DVI_PSKind::RawEnd:
        error = run_document_text(text);
        break;
    case DVI_PSKind::Graphics:
    case DVI_PSKind::GraphicsContinued:
        if (kind == DVI_PSKind::Graphics)
            error = moveto(x, y);
        if (!error)
            error = exec_name("@beginspecial");
        if (!error)
            error = exec_name("@setspecial");
        if (!error)
            error = run_document_text(text);
        if (!error)
            error = exec_name("@endspecial");
        break;
    }
    report(error, std::string("the special ") + text);
}

void figure(void*, const DVI_Figure& f)
{
    selected = {};
    int32_t error = moveto(f.x, f.y);
    if (!error)
        error = exec_name("@beginspecial");
    for (int k = 0; k < PSFILE_KEYWORD_COUNT && !error; ++k) {
        if (!(f.set & (1u << k)))
            continue;
        if (k != PSFILE_CLIP)
            push_real(f.values[k]);
        error = exec_name(std::string("@") + DVI_PSfile_Keyword_Name(k));
    }
    if (!error)
        error = exec_name("@setspecial");
    if (!error) {
        PS_push_string(f.file, 1);
        // The figure's file is document content as much as the special.
        int scope = PS_BeginDocument();
        error = exec_name("ImportPSFile");
        PS_EndDocument(scope);
    }
    if (!error)
        error = exec_name("@endspecial");
    report(error, std::string("the figure ") + f.file);
}

void keyword_operator(void*, int32_t code, const char* text, double x, double y)
{
    selected = {};
    PS_push_string(text, 1);
    push_real(x);
    push_real(y);
    PSObject op = PS_make_operator(static_cast<uint32_t>(code));
    int32_t error = PS_exec(&op, 1, nullptr);
    if (error)
        exec_name("handleerror");
}

}  // namespace

int32_t DVI_PS_Set_Color(const char* spec, const DVI_PSTargetOptions* options)
{
    while (*spec && static_cast<unsigned char>(*spec) <= ' ')
        ++spec;
    if (std::strcmp(spec, "Default") == 0)
        return push_rgb(options->text_rgb);
    if (*spec == '"')
        return run_document_text(spec + 1);
    const char* end = spec;
    while (*end && static_cast<unsigned char>(*end) > ' ')
        ++end;
    std::string word(spec, end);
    std::vector<float> values;
    const char* rest = end;
    for (;;) {
        while (*rest && static_cast<unsigned char>(*rest) <= ' ')
            ++rest;
        if (!*rest)
            break;
        char* after = nullptr;
        double value = std::strtod(rest, &after);
        if (after == rest) {
            DVI_Message(std::string("ERROR: Invalid colour values: ") + spec);
            return PSE_typecheck;
        }
        values.push_back(static_cast<float>(value));
        rest = after;
    }
    // A named colour is a procedure of the prolog; a model word with values
    // is TeXcolor<model> over them.
    if (values.empty())
        return exec_name(word);
    for (float value : values)
        PS_push_real(value);
    return exec_name("TeXcolor" + word);
}

DVI_DrawTarget DVI_PS_Target(const DVI_PSTargetOptions* options)
{
    DVI_DrawTarget target;
    target.context = const_cast<DVI_PSTargetOptions*>(options);
    target.page_start = page_start;
    target.page_end = page_end;
    target.text_run = text_run;
    target.rule = rule;
    target.set_color = set_color;
    target.fill_background = fill_background;
    target.postscript = postscript;
    target.figure = figure;
    target.keyword_operator = keyword_operator;
    target.anchor_open = DVI_Writer_AnchorOpen;
    target.anchor = DVI_Writer_AnchorClose;
    target.svg = DVI_Writer_Svg;
    return target;
}
