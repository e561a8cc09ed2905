// The handlers of specials met while a page is drawn: colour and the
// colour stack, page background, literal PostScript, figures, hypertext
// anchors and source specials. Nothing here runs PostScript, opens a
// figure or starts a program: all of it is handed to the draw target.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "dvi/display_markers.h"
#include "dvi/dvi_anchor.h"
#include "dvi/dvi_document.h"
#include "dvi/dvi_figure_path.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"
#include "dvi/dvi_special_table.h"
#include "dvi/undrawn_figure.h"

namespace {

constexpr int DVI_TRACE_SPECIALS = 1;

// substr throws when the start lies past the end, so a text that is too short gives an empty
// string here.
std::string after(const std::string& text, size_t n)
{
    return text.size() > n ? text.substr(n) : std::string();
}

// The target and its callbacks are optional; without them the special is dropped. The text may be
// a temporary, so the pointer is good only during the call.
void postscript(DVI_PageState* s, DVI_PSKind kind, const std::string& text, double x, double y)
{
    if (s->target && s->target->postscript)
        s->target->postscript(s->target->context, kind, text.c_str(), x, y);
}

void ps_special(DVI_PageState* s, const std::string& text, double x, double y)
{
    // "ps:" then anything but ':': literal PostScript at the special's point.
    if (text.size() < 4 || text[3] != ':') {
        postscript(s, DVI_PSKind::Literal, after(text, 3), x, y);
        // quote_special compares its own point with this one. The raw forms below leave it
        // unchanged.
        s->has_last_special = true;
        s->last_special_x = x;
        s->last_special_y = y;
        return;
    }
    // For "ps::[begin] x" the first four characters go here and the seven of "[begin]" below,
    // which leaves " x".
    std::string rest = after(text, 4);
    if (rest.starts_with("[begin]"))
        postscript(s, DVI_PSKind::RawBegin, after(rest, 7), x, y);
    else if (rest.starts_with("[end]"))
        postscript(s, DVI_PSKind::RawEnd, after(rest, 5), x, y);
    else
        postscript(s, DVI_PSKind::Raw, rest, x, y);
}

// Comparing doubles exactly works because an unmoved position divides to the same value.
// DVI_Special has already counted this special in specials_since_char, so only a count above 1
// means that another came before it.
void quote_special(DVI_PageState* s, const std::string& text, double x, double y)
{
    // A special that continues the previous one at the same point with
    // nothing typeset between them keeps the current point it left.
    bool continues = s->has_last_special && s->last_special_x == x && s->last_special_y == y
        && s->specials_since_char > 1;
    postscript(s, continues ? DVI_PSKind::GraphicsContinued : DVI_PSKind::Graphics, after(text, 1),
               x, y);
    s->has_last_special = true;
    s->last_special_x = x;
    s->last_special_y = y;
}

void psfile_special(DVI_PageState* s, const std::string& text, double x, double y)
{
    DVI_Figure figure;
    std::string file;
    Parse_PSfile_Special(text, &figure, &file);
    // The path must be final before its pointer is taken: figure.file points into this local
    // string, so the target can use it only during the call.
    file = DVI_Figure_Path(s->document, file);
    figure.file = file.c_str();
    figure.x = x;
    figure.y = y;
    if (s->target && s->target->figure)
        s->target->figure(s->target->context, figure);
}

void color_special(DVI_PageState* s, const std::string& text)
{
    // Drops "color" and its separator: "color push red" leaves "push red". An empty result sends
    // no colour to the target.
    std::string color = DVI_Color_Special(&s->colors, after(text, 6));
    if (!color.empty())
        DVI_Set_Color(s, color);
}

void background_special(DVI_PageState* s, const std::string& text)
{
    if (s->background_prescanned)
        return;
    std::string color = DVI_Background_Argument(text);
    if (color.empty()) {
        DVI_Message("WARNING: missing color specification in special: " + text);
        return;
    }
    s->background = color;
}

void src_special(DVI_PageState* s, int64_t offset, const std::string& text, double x, double y)
{
    int line = 0;
    std::string file;
    if (!Parse_Src_Argument(after(text, 4), &line, &file)) {
        DVI_Message("Warning: wrong special format: " + text);
        return;
    }
    DVI_SourceMark mark;
    mark.file = file.c_str();
    mark.line = line;
    mark.offset = offset;
    mark.x = x;
    mark.y = y;
    if (s->target && s->target->source_mark)
        s->target->source_mark(s->target->context, mark);
    // Runs even when the target takes no source marks.
    Mark_Source_Special(s, offset, text, x, y);
}

void om_special(DVI_PageState* s, int64_t offset, const std::string& text, double x, double y)
{
    std::string argument = Special_Skip_Blanks(after(text, 3));
    size_t equals = argument.find('=');
    std::string key = argument.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
    DVI_SourceMark mark;
    mark.offset = offset;
    mark.x = x;
    mark.y = y;
    if (strncasecmp(key.c_str(), "lines", 5) == 0) {
        if (!Parse_Om_Lines(value, &mark.line)) {
            DVI_Message("Warning: wrong special format: " + text);
            return;
        }
    } else if (strncasecmp(key.c_str(), "col", 3) == 0) {
        mark.column = std::atoi(value.c_str());
    } else {
        DVI_Message("Warning: Ignored special: " + text);
        return;
    }
    if (s->target && s->target->source_mark)
        s->target->source_mark(s->target->context, mark);
}

}  // namespace

void DVI_Set_Color(DVI_PageState* s, const std::string& spec)
{
    if (s->target && s->target->set_color)
        s->target->set_color(s->target->context, Special_Skip_Blanks(spec).c_str());
}

// Counts the special, works out its point, trims the text, looks up its code and calls the
// handler. Returns 0 only when no keyword matches; a malformed argument is reported by its handler
// and still gives 1. `offset` is passed on for source marks and anchors.
int DVI_Special(DVI_PageState* s, int64_t offset, const std::string& raw)
{
    ++s->specials;
    // Has to happen before the dispatch, because quote_special expects to be counted itself;
    // unknown specials count too.
    ++s->specials_since_char;
    double x = s->r.h / s->hdiv, y = s->r.v / s->vdiv;
    if (DVI_Trace & DVI_TRACE_SPECIALS) {
        char head[64];
        std::snprintf(head, sizeof head, "Special(%d,%d):", static_cast<int>(x), static_cast<int>(y));
        DVI_Message(head + raw);
    }
    std::string text = Special_Skip_Blanks(raw);
    // The second pass is there for "em: " alone; the other cases return in the pass that finds
    // them.
    for (int redispatch = 0; redispatch < 2; ++redispatch) {
        std::string keyword;
        int32_t code = DVI_Lookup_Special(text, &keyword);
        if (code == DVI_SPECIAL_UNDEFINED) {
            if (const std::string notice = DVI_Undrawn_Figure_Notice(text); !notice.empty()) {
                DVI_Report_Undrawn_Figure(notice);
                return 0;
            }
            DVI_Message("Unknown special: " + text);
            DVI_Message("Table=" + keyword);
            return 0;
        }
        // Tested before the switch, whose default would swallow these codes. The operator gets the
        // text that follows its keyword.
        if (code > DVI_SPECIAL_LAST_BUILTIN) {
            if (s->target && s->target->keyword_operator)
                s->target->keyword_operator(s->target->context, code,
                                            after(text, keyword.size()).c_str(), x, y);
            return 1;
        }
        switch (code) {
        case DVI_SPECIAL_EM:
            // "em: x" is read again as "em:x".
            text.erase(keyword.size() - 1, 1);
            // Goes on with the loop, not the switch. Unless more blanks followed, the new text no
            // longer starts with "em: " and can select another entry.
            continue;
        case DVI_SPECIAL_SVG:
            if (s->target && s->target->svg)
                s->target->svg(s->target->context, after(text, 4).c_str());
            return 1;
        case DVI_SPECIAL_HEADER:
            // DVI_Prescan collects the headers of the first page, so here a header on a later page
            // only gets a message.
            if (s->page != 0)
                DVI_Message("Speacial must be appeared on the first page of document:" + text);
            return 1;
        case DVI_SPECIAL_BACKGROUND:
            background_special(s, text);
            return 1;
        case DVI_SPECIAL_COLOR:
            color_special(s, text);
            return 1;
        case DVI_SPECIAL_PS:
            ps_special(s, text, x, y);
            return 1;
        case DVI_SPECIAL_QUOTE:
            quote_special(s, text, x, y);
            return 1;
        case DVI_SPECIAL_PSFILE:
            psfile_special(s, text, x, y);
            return 1;
        case DVI_SPECIAL_HTML:
            DVI_Html_Special(s, offset, text, x, y);
            return 1;
        case DVI_SPECIAL_SRC:
            src_special(s, offset, text, x, y);
            return 1;
        case DVI_SPECIAL_OM:
            om_special(s, offset, text, x, y);
            return 1;
        default:
            // ignore:, "!" (taken by the prescan), papersize, landscape.
            return 1;
        }
    }
    // Reached when both passes met "em: ", as happens when two blanks follow the colon; no handler
    // has run then.
    return 1;
}
