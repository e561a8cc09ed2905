#include "dvi/render/dvi_ps_target.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/dvi_special_args.h"
#include "dvi/render/dvi_figure_check.h"
#include "dvi/render/dvi_link_border.h"
#include "dvi/render/dvi_marker_icons.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/render/dvi_writer_links.h"
#include "dvi/tex_font.h"
#include "dvi/undrawn_figure.h"
#include "graphics/device_pixels.h"
#include "graphics/gstate.h"
#include "graphics/matrix_array.h"
#include "graphics/show.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"

namespace {

const DVI_PSTargetOptions* options_of(void* context)
{
    return static_cast<const DVI_PSTargetOptions*>(context);
}

PSObject* entry_of(const PSDict* dict, const std::string& name)
{
    bool ok = false;
    PSKey key = PS_objectkey(PS_make_name_of(name, false), 1, &ok);
    return ok && dict ? PS_lookup(dict, key) : nullptr;
}

// The renderer's own calls never go through names a document can
// redefine: operators come from systemdict, the prolog's procedures from
// the table taken before the page's document content ran.
int32_t run_operator(const char* name)
{
    PSObject* op = entry_of(PS_systemdict, name);
    if (!op)
        return PSE_undefined;
    PSObject object = *op;
    return PS_execobject(object, nullptr);
}

// The operators a rule is drawn with, from systemdict.
struct RuleOperators {
    PSObject gsave{}, translate{}, dtransform{}, newpath{}, moveto{}, rlineto{}, closepath{}, fill{}, grestore{};
    bool found = false;
};

struct PrologTable {
    bool taken = false;
    PSObject texdict{};
    std::map<std::string, PSObject> procedures;
    PSObject internal_bop{};
    bool has_internal_bop = false;
    RuleOperators rule;
};
PrologTable prolog;

const char* const PROLOG_PROCEDURES[] = {"DVIbop", "DVIorigin", "eop", "DVIshowpage", "fillpage", "@beginspecial",
                                         "@setspecial", "@endspecial", "ImportPSFile", "findDVIfont",
                                         "DVIhasoutline"};

int32_t run_prolog(const std::string& name)
{
    return DVI_PS_Run_Prolog(name.c_str());
}

void push_real(double value)
{
    PS_push_real(static_cast<float>(value));
}

int32_t moveto(double x, double y)
{
    push_real(x);
    push_real(y);
    return run_operator("moveto");
}

// The page being drawn, for the places messages name.
int current_page = 0;

// TeX's origin on the page (h-start, v-start), in the page's units.
double tex_origin_x = 0, tex_origin_y = 0;

int32_t translate(double x, double y)
{
    push_real(x);
    push_real(y);
    return run_operator("translate");
}

// dvips's PostScript has TeX's origin, one inch in from the page's top
// and left edges, at (0, 0), where the page's positions here count from
// the page's corner: the document's PostScript runs in the space moved
// there (a special that moves to absolute places, or a header that draws
// at the page's end, draws where dvips draws), and whatever it does to
// the space carries over, the space moved back, to what the page draws
// next.
template <class Body>
int32_t at_tex_origin(Body body)
{
    if (int32_t error = translate(tex_origin_x, tex_origin_y))
        return error;
    const int32_t error = body();
    const int32_t back = translate(-tex_origin_x, -tex_origin_y);
    return error ? error : back;
}

std::string on_page()
{
    return " on page " + std::to_string(current_page + 1);
}

// Document content: its time counts against the page's limit.
struct ContentScope {
    int token = PS_BeginContent();
    ~ContentScope() { PS_EndContent(token); }
};

// PostScript that a special carries: it comes from the document, not from
// the installation. A procedure it leaves open goes on in the next special.
int32_t run_document_text(const std::string& text)
{
    const int safe = PS_BeginDocument();
    int32_t error = 0;
    {
        ContentScope content;
        error = PS_runstring_open(text.c_str(), 1);
    }
    PS_EndDocument(safe);
    return error;
}

// A word of the document's colour specials, run as the document would: a
// header may have defined it (TeXcolorseparation), so it is looked up
// through the dictionary stack and runs as document content.
int32_t run_document_word(const std::string& word)
{
    const int safe = PS_BeginDocument();
    int32_t error = 0;
    {
        ContentScope content;
        PSObject name = PS_make_name_of(word, true);
        error = PS_exec(&name, 1, nullptr);
    }
    PS_EndDocument(safe);
    return error;
}

// What a header's hook leaves on the stack goes: dvips's bop and eop take
// the stack back to where it was before.
int32_t run_hook(const char* name)
{
    const int count = PS_ocount;
    const int32_t error = run_document_word(name);
    if (PS_ocount > count)
        PS_ocount = count;
    return error;
}

// The space the bop-hook left the page in: dvips restores the page's
// state to it before it runs the eop-hook.
Matrix hook_space{};

// dvips runs a header's bop-hook (userdict's) as each page starts, in
// default user space with the page's numbers on the stack, before it
// places TeX's origin: poligraf's crop marks and colour bars are drawn
// there, and the page moved inside them.
int32_t run_bop_hook(const DVI_PageStart& page)
{
    if (!entry_of(PS_userdict, "bop-hook"))
        return 0;
    // The hook takes the page's numbers, which bop takes away after it.
    const int count = PS_ocount;
    PS_push_int(page.count0);
    PS_push_int(page.page);
    const int32_t error = run_hook("bop-hook");
    PS_ocount = count;
    return error;
}

// dvips runs a header's eop-hook (userdict's) as each page ends, before
// showpage, in the space the bop-hook left.
int32_t run_eop_hook()
{
    if (!entry_of(PS_userdict, "eop-hook"))
        return 0;
    if (int32_t error = run_operator("gsave"))
        return error;
    // setmatrix takes device space as the page's PostScript sees it.
    float values[6];
    Matrix_ToValues(DevicePixels_Shown(hook_space), values);
    PSObject matrix = PS_newarray(6);
    int32_t error = matrix.value.array ? Matrix_ToArray(&matrix, values) : PSE_VMerror;
    if (!error) {
        PS_push(matrix);
        error = run_operator("setmatrix");
    }
    if (!error)
        error = run_operator("newpath");
    if (!error)
        error = run_hook("eop-hook");
    run_operator("grestore");
    return error;
}

// dvips ends a page with TeXDict's eop, which headers extend: what a
// header put there runs as document content, in the page's graphics state
// and current dictionaries; the prolog's own does nothing. What it leaves
// on the stack goes.
int32_t run_document_eop()
{
    const PSObject* eop = entry_of(prolog.texdict.value.dict, "eop");
    const auto own = prolog.procedures.find("eop");
    if (!eop || (own != prolog.procedures.end() && own->second.type == eop->type &&
                 own->second.value.array == eop->value.array && own->second.length == eop->length))
        return 0;
    const PSObject procedure = *eop;
    if (int32_t error = run_operator("gsave"))
        return error;
    const int count = PS_ocount;
    const int safe = PS_BeginDocument();
    int32_t error = 0;
    {
        ContentScope content;
        error = at_tex_origin([&] { return PS_execobject(procedure, nullptr); });
    }
    PS_EndDocument(safe);
    if (PS_ocount > count)
        PS_ocount = count;
    run_operator("grestore");
    return error;
}

void report(int32_t error, const std::string& what)
{
    if (error)
        DVI_Message("ERROR: " + std::string(PS_namestring(error)) + " in " + what + on_page());
}

int32_t push_rgb(uint32_t rgb)
{
    push_real(((rgb >> 16) & 255) / 255.0);
    push_real(((rgb >> 8) & 255) / 255.0);
    push_real((rgb & 255) / 255.0);
    return run_operator("setrgbcolor");
}

int32_t define_literal(const char* key, const PSObject& value)
{
    PS_push(PS_make_name_of(key, false));
    PS_push(value);
    return run_operator("def");
}

// Where the prolog's procedures find it whatever dictionaries the page
// has open.
int32_t put_in_texdict(const char* key, const PSObject& value)
{
    PS_push(prolog.texdict);
    PS_push(PS_make_name_of(key, false));
    PS_push(value);
    return run_operator("put");
}

// The interpreter's per-page procedure in internaldict, when it has one.
int32_t run_internal_bop()
{
    if (!prolog.has_internal_bop) {
        DVI_Message("ERROR: internaldict has no BOP procedure; the page is drawn without it");
        return 0;
    }
    return PS_execobject(prolog.internal_bop, nullptr);
}

// The last font and size selected on this page; a page starts with none.
struct SelectedFont {
    const TeXFont* font = nullptr;
    double size = 0;
};
SelectedFont selected;

void fill_background(void* context, const char* spec)
{
    int32_t error = run_operator("gsave");
    if (!error)
        error = DVI_PS_Set_Color(spec, options_of(context));
    if (!error)
        error = run_prolog("fillpage");
    run_operator("grestore");
    report(error, "the background fill");
}

void page_start(void* context, const DVI_PageStart& page)
{
    const DVI_PSTargetOptions* options = options_of(context);
    current_page = page.page;
    tex_origin_x = page.x;
    tex_origin_y = page.y;
    if (!prolog.taken)
        DVI_PS_Take_Prolog();
    // A page background is filled after bop, as dvips fills it: its
    // colour may be PostScript that clips the fill away (xcolor's
    // \nopagecolor), which bop's initclip would undo.
    int32_t error = push_rgb(options->page_rgb);
    if (!error)
        error = define_literal("FillPageBody", PS_make_bool(!*page.background && options->fill_page));
    if (!error)
        error = define_literal("DVImag", PS_make_real(static_cast<float>(page.mag * options->device_factor)));
    if (!error)
        error = put_in_texdict("DVItexx", PS_make_real(static_cast<float>(page.x)));
    if (!error)
        error = put_in_texdict("DVItexy", PS_make_real(static_cast<float>(page.y)));
    if (!error)
        error = moveto(page.x, page.y);
    if (!error) {
        PS_push_int(page.count0);
        PS_push_int(page.page);
        error = run_prolog("DVIbop");
    }
    report(error, "the page start");
    report(run_bop_hook(page), "the bop-hook");
    hook_space = PS_GState.CTM;
    report(run_prolog("DVIorigin"), "the page start");
    if (*page.background)
        fill_background(context, page.background);
    report(run_internal_bop(), "BOP");
    // The page's prolog may have left any font current.
    selected = {};
}

void page_end(void*, double x, double y)
{
    report(run_document_eop(), "the page end of the document's headers");
    report(run_eop_hook(), "the eop-hook");
    int32_t error = moveto(x, y);
    if (!error)
        error = run_prolog("DVIshowpage");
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

// A rule as the prolog's rectfill* draws it, by the operators themselves
// (its procedure, some twenty operators through the interpreter for every
// rule, was a tenth of a long export): TeX's rules are at least a pixel
// wide each way, as dvips draws them; (x, y) are whole pixels cut down
// from the rule's place, and the rule goes half a pixel right and down,
// where its place lies on average, so that a raster device, which paints
// every pixel a rule touches, paints the pixels of dvips's rule. The
// numbers are the interpreter's: single-precision reals.
int32_t draw_rule(float x, float y, float width, float height)
{
    if (!prolog.taken)
        DVI_PS_Take_Prolog();
    const RuleOperators& op = prolog.rule;
    if (!op.found)
        return PSE_undefined;
    if (int32_t error = PS_execobject(op.gsave, nullptr))
        return error;
    PS_push_real(x);
    PS_push_real(y);
    int32_t error = PS_execobject(op.translate, nullptr);
    if (!error) {
        PS_push_real(0.5f);
        PS_push_real(0.5f);
        error = PS_execobject(op.translate, nullptr);
    }
    if (!error) {
        PS_push_int(1);
        PS_push_int(0);
        error = PS_execobject(op.dtransform, nullptr);
    }
    if (!error) {
        const float dy = PS_pop_number(" in a rule");
        const float dx = PS_pop_number(" in a rule");
        const float sum = std::fabs(dx) + std::fabs(dy);
        if (sum == 0)
            error = PSE_undefinedresult;
        const float pixel = 1.0f / sum;
        if (std::fabs(height) < pixel)
            height = height < 0 ? -pixel : pixel;
        if (std::fabs(width) < pixel)
            width = pixel;
    }
    // "0 0 width height rectfill", as the page setup defines rectfill.
    if (!error)
        error = PS_execobject(op.newpath, nullptr);
    const std::pair<float, float> steps[] = {{width, 0.0f}, {0.0f, height}, {-width, 0.0f}};
    if (!error) {
        PS_push_int(0);
        PS_push_int(0);
        error = PS_execobject(op.moveto, nullptr);
    }
    for (const auto& [dx, dy] : steps) {
        if (error)
            break;
        PS_push_real(dx);
        PS_push_real(dy);
        error = PS_execobject(op.rlineto, nullptr);
    }
    if (!error)
        error = PS_execobject(op.closepath, nullptr);
    if (!error)
        error = PS_execobject(op.fill, nullptr);
    const int32_t restored = PS_execobject(op.grestore, nullptr);
    return error ? error : restored;
}

void rule(void*, double x, double y, double width, double height)
{
    report(draw_rule(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(-height)),
           "a rule");
}

void set_color(void* context, const char* spec)
{
    report(DVI_PS_Set_Color(spec, options_of(context)), std::string("the colour ") + spec);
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
            error = at_tex_origin([&] { return run_document_text(text); });
        if (!error)
            error = moveto(x, y);
        break;
    case DVI_PSKind::RawBegin:
        error = moveto(x, y);
        if (!error)
            error = at_tex_origin([&] { return run_document_text(text); });
        break;
    case DVI_PSKind::Raw:
    case DVI_PSKind::RawEnd:
        error = at_tex_origin([&] { return run_document_text(text); });
        break;
    case DVI_PSKind::Graphics:
    case DVI_PSKind::GraphicsContinued:
        if (kind == DVI_PSKind::Graphics)
            error = moveto(x, y);
        if (!error)
            error = run_prolog("@beginspecial");
        if (!error) {
            error = run_prolog("@setspecial");
            if (!error)
                error = run_document_text(text);
            // What the text left on the stacks goes, whatever it did.
            int32_t end_error = run_prolog("@endspecial");
            if (!error)
                error = end_error;
        }
        break;
    }
    report(error, std::string("the special ") + text);
}

void figure(void*, const DVI_Figure& f)
{
    selected = {};
    const std::string problem = DVI_Figure_Problem(f.file);
    if (!problem.empty()) {
        DVI_Report_Undrawn_Figure("The figure " + std::string(f.file) + " " + problem + on_page(), "ERROR: ");
        return;
    }
    int32_t error = moveto(f.x, f.y);
    if (!error)
        error = run_prolog("@beginspecial");
    if (error) {
        report(error, std::string("the figure ") + f.file);
        return;
    }
    for (int k = 0; k < PSFILE_KEYWORD_COUNT && !error; ++k) {
        if (!(f.set & (1u << k)))
            continue;
        if (k != PSFILE_CLIP)
            push_real(f.values[k]);
        error = run_prolog(std::string("@") + DVI_PSfile_Keyword_Name(k));
    }
    if (!error)
        error = run_prolog("@setspecial");
    if (!error) {
        // The figure's file is document content as much as a special.
        const int safe = PS_BeginDocument();
        {
            ContentScope content;
            error = PS_push_string(f.file, 1) ? PSE_stackoverflow : run_prolog("ImportPSFile");
        }
        PS_EndDocument(safe);
    }
    // A failing figure leaves its graphics state, dictionaries and
    // operands behind: they go, so that the rest of the page is drawn.
    int32_t end_error = run_prolog("@endspecial");
    if (!error)
        error = end_error;
    report(error, std::string("the figure ") + f.file);
}

void keyword_operator(void*, int32_t code, const char* text, double x, double y)
{
    selected = {};
    PS_push_string(text, 1);
    push_real(x);
    push_real(y);
    PSObject op = PS_make_operator(static_cast<uint32_t>(code));
    report(PS_exec(&op, 1, nullptr), std::string("the special ") + text);
}

bool link_border(void*, const char* keys, DVI_LinkBorder* border)
{
    return DVI_Check_Link_Border(keys, border);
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
        return run_document_word(word);
    for (float value : values)
        PS_push_real(value);
    return run_document_word("TeXcolor" + word);
}

int32_t DVI_PS_Run_Prolog(const char* name)
{
    if (!prolog.taken)
        DVI_PS_Take_Prolog();
    auto found = prolog.procedures.find(name);
    if (found == prolog.procedures.end())
        return PSE_undefined;
    return PS_execobject(found->second, nullptr);
}

int32_t DVI_PS_Run_Operator(const char* name)
{
    return run_operator(name);
}

bool DVI_PS_Take_Prolog()
{
    prolog = {};
    prolog.taken = true;
    bool ok = false;
    const PSKey key = PS_objectkey(PS_make_name_of("TeXDict", false), 1, &ok);
    PSDict* holder = ok ? PS_where(key) : nullptr;
    PSObject* texdict = holder ? entry_of(holder, "TeXDict") : nullptr;
    if (!texdict || PS_typeof(*texdict) != PS_DICT) {
        DVI_Message("ERROR: The DVI prolog is not loaded (no TeXDict)");
        return false;
    }
    prolog.texdict = *texdict;
    for (const char* name : PROLOG_PROCEDURES)
        if (PSObject* procedure = entry_of(texdict->value.dict, name))
            prolog.procedures[name] = *procedure;
    for (int k = 0; k < PSFILE_KEYWORD_COUNT; ++k) {
        const std::string name = std::string("@") + DVI_PSfile_Keyword_Name(k);
        if (PSObject* procedure = entry_of(texdict->value.dict, name))
            prolog.procedures[name] = *procedure;
    }
    if (PSObject* bop = entry_of(PS_internaldict, "BOP")) {
        prolog.internal_bop = *bop;
        prolog.has_internal_bop = true;
    }
    RuleOperators& rule = prolog.rule;
    const std::pair<PSObject*, const char*> operators[] = {
        {&rule.gsave, "gsave"},     {&rule.translate, "translate"}, {&rule.dtransform, "dtransform"},
        {&rule.newpath, "newpath"}, {&rule.moveto, "moveto"},       {&rule.rlineto, "rlineto"},
        {&rule.closepath, "closepath"}, {&rule.fill, "fill"},       {&rule.grestore, "grestore"}};
    rule.found = true;
    for (const auto& [into, name] : operators) {
        const PSObject* op = entry_of(PS_systemdict, name);
        if (op)
            *into = *op;
        rule.found = rule.found && op;
    }
    return true;
}

void DVI_PS_Forget_Prolog()
{
    prolog = {};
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
    target.link_border = link_border;
    target.marker = DVI_PS_Marker;
    return target;
}
