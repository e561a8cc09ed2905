// The main loop of the page interpreter: registers, the register stack,
// font selection, rules, and where specials go by scan type.
#include "dvi/dvi_page.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "dvi/dvi_document.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"
#include "dvi/stop_points.h"
#include "dvi/tex_font.h"

namespace {

// The engine document's register stack: its DVI data has no postamble.
constexpr int ENGINE_STACK_DEPTH = 64;
// Source specials of the compact form the engine writes.
bool is_compact_source_special(const std::string& text)
{
    return !text.empty() && (text[0] == ':' || text[0] == ';');
}

void report(const char* format, int a, int b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    DVI_Message(text);
}

void recompute_hh(DVI_PageState* s)
{
    // hh is derived from r.h, so whoever changes r.h must call this afterwards, or rules would be
    // drawn at the old place. The cast cuts toward zero: h = 163840 with hdiv 65536 is 2.5 and
    // gives hh = 2.
    s->hh = static_cast<int32_t>(s->r.h / s->hdiv);
}

void recompute_vv(DVI_PageState* s)
{
    s->vv = static_cast<int32_t>(s->r.v / s->vdiv);
}

// Only drawing follows h over the characters: the searches and the other
// scans hand on where things lie vertically (v), never across, and a
// search that walks every page spent a third of its time on the widths.
void run_characters(DVI_PageState* s, const uint32_t* codes, int count, bool move)
{
    switch (s->scan) {
    case DVI_SCAN_RENDER: {
        const int32_t h_after = DVI_Set_Chars(s, s->font, s->scale, codes, count, s->r.h, s->r.v);
        // A put command draws but leaves h alone, so the position returned is taken over only for
        // a set command.
        if (move) {
            s->r.h = h_after;
            recompute_hh(s);
        }
        break;
    }
    case DVI_SCAN_TEXT:
    case DVI_SCAN_UNICODE:
        if (s->hooks.on_chars)
            s->hooks.on_chars(codes, count, s->r.v, s->chars);
        break;
    case DVI_SCAN_FONTS:
        if (s->hooks.on_font && s->font)
            s->hooks.on_font(s->font);
        break;
    default:
        break;
    }
    s->chars += count;
    s->specials_since_char = 0;
}

// Looks among the document's definitions first, then asks the engine link, if there is one, and
// keeps its answer as a new definition. If neither knows the number, the walk goes on without a
// font.
void select_font(DVI_PageState* s, uint32_t number)
{
    auto& defs = s->document->font_defs;
    // One entry a number: a few dozen integers compared cost less than
    // moving the font selected last to the front (a search walking every
    // page spent a sixth of its time moving the entries' names).
    for (const DVI_FontDef& def : defs) {
        // Compared as unsigned because fnt4 can carry a number above INT32_MAX, while a definition
        // holds it signed: 4294967295 matches a stored -1.
        if (static_cast<uint32_t>(def.number) != number)
            continue;
        s->font = def.font;
        s->scale = def.scale;
        return;
    }
    const DVI_EngineLink* engine = s->document->engine;
    TeXFontInfo info{};
    if (engine && engine->font_info && number <= INT32_MAX
        && engine->font_info(static_cast<int32_t>(number), &info)) {
        info.name[sizeof info.name - 1] = '\0';
        DVI_FontDef def;
        def.number = static_cast<int32_t>(number);
        def.scale = info.scale;
        def.design_size = info.design_size;
        def.checksum = info.checksum;
        def.name = info.name;
        def.font = Find_DVI_Font(def.name);
        if (DVI_Trace & DVI_TRACE_FONTS) {
            char text[160];
            std::snprintf(text, sizeof text, "%d: %s scaled %ld/%ld\n", def.number, info.name,
                          static_cast<long>(def.scale), static_cast<long>(def.design_size));
            DVI_Message(std::string("Orvane have defined font: ") + text);
        }
        // The new entry goes to the front and is read back from there, since def has been moved
        // from. The next selection of this number finds it in the loop above.
        defs.insert(defs.begin(), std::move(def));
        s->font = defs.front().font;
        s->scale = defs.front().scale;
        return;
    }
    DVI_Message("ERROR: Unknown font identifier in DVI File: " + std::to_string(number));
    s->font = nullptr;
    s->scale = DVI_NO_FONT_SCALE;
}

// A rule of the page (not of a packet): drawn at (hh, vv), width and
// height rounded up to device units, as TeX's drivers draw them, so that
// a rule thinner than a device unit (a fraction bar or \hline at screen
// resolution) still shows one unit wide.
void page_rule(DVI_PageState* s, bool move)
{
    // The height comes before the width in the data. Both are read in every scan type, also for
    // rules that are not drawn, or the next opcode would be taken from among the parameters.
    int32_t height = DVI_Get_Signed(s->source, 4);
    int32_t width = DVI_Get_Signed(s->source, 4);
    s->specials_since_char = 0;
    if (s->scan == DVI_SCAN_RENDER && width > 0 && height > 0) {
        DVI_Show_String(s);
        ++s->rules;
        DVI_Rule(s, s->hh, s->vv, DVI_Rule_Extent(width, s->hdiv), DVI_Rule_Extent(height, s->vdiv));
    }
    // The move uses the exact width, not the rounded one, and happens even if nothing was drawn: a
    // set_rule of height 0 still advances h.
    if (move) {
        s->r.h = DVI_Add(s->r.h, width);
        recompute_hh(s);
    }
}

void fill_background_if_first(DVI_PageState* s)
{
    // The page is filled only while it counts one special and neither characters nor rules; a
    // later fill would cover what is already drawn.
    if (s->specials != 1 || s->chars != 0 || s->rules != 0)
        return;
    if (s->background.empty() || s->background_prescanned)
        return;
    DVI_Message("Fill Background with Color: " + s->background);
    if (s->target && s->target->fill_background)
        s->target->fill_background(s->target->context, s->background.c_str());
    s->page_background = s->background;
}

void collect_header(DVI_PageState* s, const std::string& text)
{
    if (Special_Starts_With_Nocase(text, "header")) {
        if (!s->header.empty())
            s->header.push_back(';');
        // Seven characters are the word and the one sign after it, so "header=a.pro" adds "a.pro".
        // A bare "header" has only six, and append would throw for a position beyond its end.
        if (text.size() > 7)
            s->header.append(text, 7);
    } else if (text.starts_with("!") || text.starts_with(" !")) {
        s->literal_headers.insert(s->literal_headers.begin(), text);
    }
}

// hyperref's destinations for dvips: "ps:SDict begin [/View [/XYZ H.V]/Dest
// (name) cvn /DEST pdfmark end". The name, or empty for any other text.
std::string pdfmark_destination(const std::string& text)
{
    if (!Special_Starts_With_Nocase(text, "ps:") || text.find("/DEST pdfmark") == std::string::npos)
        return {};
    const size_t open = text.find("/Dest (");
    if (open == std::string::npos)
        return {};
    // The 7 is the length of "/Dest (". In "/Dest (sec.1) cvn" the name runs up to the next
    // closing parenthesis and is "sec.1".
    const size_t start = open + 7, close = text.find(')', start);
    if (close == std::string::npos)
        return {};
    const std::string name = text.substr(start, close - start);
    // Names with escapes or parentheses of their own are not read here.
    return name.find_first_of("\\(") == std::string::npos ? name : std::string();
}

void anchor_name(DVI_PageState* s, int64_t offset, const std::string& text)
{
    if (!s->hooks.on_anchor_name)
        return;
    if (const std::string name = pdfmark_destination(text); !name.empty()) {
        s->hooks.on_anchor_name(offset, name, s->r.v);
        return;
    }
    if (!Special_Starts_With_Nocase(text, "html:<a"))
        return;
    // Leaves only the attributes: "html:<a name=x>" becomes " name=x". The closing bracket is
    // dropped so that it cannot end up in the last value.
    std::string pairs = text.substr(7);
    if (!pairs.empty() && pairs.back() == '>')
        pairs.pop_back();
    size_t pos = 0;
    std::string key, value;
    bool has_value = false;
    while (Next_Keyword_Value(pairs, &pos, &key, &value, &has_value)) {
        if (strcasecmp(key.c_str(), "name") == 0) {
            s->hooks.on_anchor_name(offset, value, s->r.v);
            return;
        }
    }
}

void special(DVI_PageState* s, int opcode, int64_t offset)
{
    // Read before the scan type is looked at, since every scan has to leave the source behind the
    // special's text.
    std::string text = DVI_Read_Special_Text(s->source, opcode);
    switch (s->scan) {
    case DVI_SCAN_RENDER:
        if (s->stops)
            Record_Source_Special(s->stops, static_cast<uint32_t>(offset), text);
        // The engine's compact source specials only feed stop points.
        if (is_compact_source_special(text))
            return;
        // Draws the characters that came before the special, so that a colour change in it does
        // not reach back to them. Compact source specials have returned by now and so do not split
        // a pending string.
        DVI_Show_String(s);
        DVI_Special(s, offset, text);
        fill_background_if_first(s);
        return;
    case DVI_SCAN_PRESCAN:
        collect_header(s, text);
        return;
    case DVI_SCAN_OBSOLETE:
        DVI_Message("INTERNAL-ERROR: Obsolete code for retrieving special is called");
        return;
    case DVI_SCAN_LABEL:
    case DVI_SCAN_TARGETS:
        anchor_name(s, offset, text);
        return;
    case DVI_SCAN_SOURCE:
        if (s->hooks.on_source_special
            && (is_compact_source_special(text) || Special_Starts_With_Nocase(text, "src:")
                || Special_Starts_With_Nocase(text, "om:")))
            s->hooks.on_source_special(offset, text, s->r.v);
        return;
    default:
        return;
    }
}

void push(DVI_PageState* s)
{
    // With a limit of 2 the third push is refused; stopped then makes command return false, which
    // ends the page as an error.
    if (static_cast<int>(s->stack.size()) >= s->stack_limit) {
        report("ERROR: Stack deeper than the postamble's maximum of %d", s->stack_limit);
        s->stopped = true;
        return;
    }
    s->stack.push_back(s->r);
}

void pop(DVI_PageState* s)
{
    if (s->stack.empty()) {
        DVI_Message("ERROR: More POPs than PUSHes");
        return;
    }
    s->r = s->stack.back();
    s->stack.pop_back();
    // Only the registers are on the stack, so hh and vv are computed again from the restored h and
    // v. The current font is not restored by a pop.
    recompute_hh(s);
    recompute_vv(s);
}

void start_walk(DVI_PageState* s)
{
    // Clears what an earlier walk may have left in the state. The registers are not touched here;
    // the bop command sets them.
    s->chars = s->rules = s->specials = s->specials_since_char = 0;
    s->has_last_special = false;
    s->pending.count = 0;
    s->font = nullptr;
    s->scale = DVI_NO_FONT_SCALE;
    s->stack.clear();
    s->stack_limit = s->document->engine ? ENGINE_STACK_DEPTH : s->document->max_stack_depth;
    s->stack.reserve(static_cast<size_t>(s->stack_limit));
    s->vf_depth = 0;
    s->stopped = false;
    // DVI_Page collects runs in an array of DVI_MAX_CHARS_LIMIT codes, and the range 1 to 128 set
    // here keeps its index inside that array.
    if (s->max_chars < 1)
        s->max_chars = 1;
    if (s->max_chars > DVI_MAX_CHARS_LIMIT)
        s->max_chars = DVI_MAX_CHARS_LIMIT;
    // The negated test also catches NaN, besides zero and negative divisors.
    if (!(s->hdiv > 0))
        s->hdiv = 1;
    if (!(s->vdiv > 0))
        s->vdiv = 1;
}

// One command that is not a character. Returns false when the page ends.
bool command(DVI_PageState* s, int opcode, int64_t offset)
{
    DVI_Source* src = s->source;
    DVI_Registers& r = s->r;
    if (opcode >= DVI_FNT_NUM_0 && opcode <= DVI_FNT_NUM_63) {
        select_font(s, static_cast<uint32_t>(opcode - DVI_FNT_NUM_0));
        return true;
    }
    if (opcode >= DVI_FNT1 && opcode <= DVI_FNT4) {
        select_font(s, DVI_Get_Unsigned(src, opcode - DVI_FNT1 + 1));
        return true;
    }
    if (opcode >= DVI_XXX1 && opcode <= DVI_XXX4) {
        special(s, opcode, offset);
        return true;
    }
    if (opcode >= DVI_FNT_DEF1 && opcode <= DVI_FNT_DEF4) {
        DVI_Define_Font(s->document, src, opcode - DVI_FNT_DEF1 + 1);
        return true;
    }
    if (opcode >= DVI_RIGHT1 && opcode < DVI_W0) {
        r.h = DVI_Add(r.h, DVI_Get_Signed(src, opcode - DVI_RIGHT1 + 1));
        recompute_hh(s);
        return true;
    }
    if (opcode >= DVI_DOWN1 && opcode < DVI_Y0) {
        r.v = DVI_Add(r.v, DVI_Get_Signed(src, opcode - DVI_DOWN1 + 1));
        recompute_vv(s);
        return true;
    }
    struct Spacing {
        int base;
        int32_t DVI_Registers::*reg;
        bool vertical;
    };
    static const Spacing spacings[] = {
        {DVI_W0, &DVI_Registers::w, false}, {DVI_X0, &DVI_Registers::x, false},
        {DVI_Y0, &DVI_Registers::y, true},  {DVI_Z0, &DVI_Registers::z, true},
    };
    for (const Spacing& sp : spacings) {
        if (opcode < sp.base || opcode > sp.base + 4)
            continue;
        // The forms with parameters store a new amount before moving, the base form moves by the
        // stored one. Opcode 149 reads 2 bytes into w and moves; a later 147 repeats that move.
        if (opcode > sp.base)
            r.*sp.reg = DVI_Get_Signed(src, opcode - sp.base);
        if (sp.vertical) {
            r.v = DVI_Add(r.v, r.*sp.reg);
            recompute_vv(s);
        } else {
            r.h = DVI_Add(r.h, r.*sp.reg);
            recompute_hh(s);
        }
        return true;
    }
    switch (opcode) {
    case 129:
    case 134: {
        // The high byte is read in a statement of its own, which fixes the order of the two reads:
        // bytes 1 and 4 give code 260. Opcode 129 advances h, 134 does not.
        uint32_t row = DVI_Get_Unsigned(src, 1);
        uint32_t code = row * 256 + DVI_Get_Unsigned(src, 1);
        run_characters(s, &code, 1, opcode == 129);
        return true;
    }
    case DVI_PUT1: {
        uint32_t code = DVI_Get_Unsigned(src, 1);
        run_characters(s, &code, 1, false);
        return true;
    }
    case DVI_SET_RULE:
    case DVI_PUT_RULE:
        page_rule(s, opcode == DVI_SET_RULE);
        return true;
    case DVI_NOP:
        return true;
    case DVI_BOP:
        // The opcode itself has been read, so 44 of the 45 bytes remain; the counts and the back
        // pointer are passed over.
        DVI_Skip(src, DVI_BOP_LENGTH - 1);
        r = DVI_Registers{};
        r.h = s->h_start;
        r.v = s->v_start;
        recompute_hh(s);
        recompute_vv(s);
        if (s->scan == DVI_SCAN_RENDER)
            Set_Page_Colors(s);
        return true;
    case DVI_EOP:
        if (!s->stack.empty())
            DVI_Message("ERROR: Stack not empty at EOP");
        DVI_Show_String(s);
        if (s->scan == DVI_SCAN_RENDER)
            DVI_End_Page(s);
        return false;
    case DVI_PUSH:
        push(s);
        return !s->stopped;
    case DVI_POP:
        pop(s);
        return true;
    case DVI_COMPACT_BOP:
        DVI_Message("Compressed DVI file not supported by this version");
        return false;
    default:
        break;
    }
    // Preamble and postamble opcodes, 250 and 251 are reported as illegal. Whatever else was not
    // handled above, including the -1 that DVI_Page passes at the end of the data, gets the
    // message below.
    if (opcode >= DVI_PRE && opcode <= 251) {
        report("ERROR: Illegal op-code %d(decimal) inside the page", opcode);
        return false;
    }
    report("ERROR: Unknown op-code %d, ScanType=%d", opcode, s->scan);
    return false;
}

}  // namespace

// Gathers consecutive character opcodes into a run and hands it on when it is full, when another
// command follows or when the data ends. With max_chars 4, six letters and a right command give
// runs of 4 and 2, then the move.
bool DVI_Page(DVI_PageState* s)
{
    start_walk(s);
    uint32_t run[DVI_MAX_CHARS_LIMIT];
    int count = 0;
    for (;;) {
        int64_t offset = DVI_Tell(s->source);
        int opcode = DVI_Get_Byte(s->source);
        if (opcode >= 0 && opcode <= DVI_SET1) {
            run[count++] = opcode == DVI_SET1 ? DVI_Get_Unsigned(s->source, 1) : opcode;
            if (count < s->max_chars && !s->source->at_end)
                continue;
        }
        // The run goes out before the command that ended it, since that command may change the
        // font or the position. If the run was merely full, reading goes on with the next opcode.
        if (count > 0) {
            run_characters(s, run, count, true);
            count = 0;
            if (opcode >= 0 && opcode <= DVI_SET1 && !s->source->at_end)
                continue;
        }
        // The data ended among characters, which have just been handed on; -1 makes command report
        // this and return false.
        if (s->source->at_end && opcode >= 0 && opcode <= DVI_SET1)
            opcode = -1;
        if (!command(s, opcode, offset)) {
            // What was typeset before an error is still drawn.
            if (opcode != DVI_EOP || s->stopped)
                DVI_Show_String(s);
            // command returns false for a regular eop as well, so the opcode tells the proper end
            // from an error.
            return opcode == DVI_EOP && !s->stopped;
        }
        // A command cut short by the end of the data ends the page too.
        if (s->source->at_end) {
            report("ERROR: Unknown op-code %d, ScanType=%d", -1, s->scan);
            DVI_Show_String(s);
            return false;
        }
    }
}
