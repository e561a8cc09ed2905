#include "dvi/undrawn_figure.h"

#include "dvi/dvi_message.h"
#include "dvi/dvi_special_args.h"

namespace {

DVI_Undrawn_Figure_Listener figure_listener = nullptr;

// The figure specials of dvipdfmx (and dvipdfm before it): an image, an
// embedded PDF page.
constexpr const char* kPdfFigures[] = {"pdf:image", "pdf:epdf", "pdf:img"};

}  // namespace

std::string DVI_Undrawn_Figure_Notice(const std::string& special) {
    const std::string text = Special_Skip_Blanks(special);
    const char* kind = nullptr;
    for (const char* prefix : kPdfFigures)
        if (Special_Starts_With_Nocase(text, prefix)) kind = prefix;
    if (!kind) return {};
    // The file is the last parenthesised text: "pdf:image bbox 0 0 40 30
    // width 56.9pt (fig.png)".
    std::string subject = "A figure";
    const size_t open = text.rfind('('), close = text.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open + 1)
        subject = "Figure " + text.substr(open + 1, close - open - 1);
    // What to do comes first: the status bar shows the text's start.
    return subject + " not drawn: load graphicx with the dvips option, or use EPS (" + std::string(kind) +
           " is dvipdfmx's).";
}

void DVI_Set_Undrawn_Figure_Listener(DVI_Undrawn_Figure_Listener l) { figure_listener = l; }

void DVI_Report_Undrawn_Figure(const std::string& notice, const char* level) {
    DVI_Message(level + notice);
    if (figure_listener) figure_listener(notice);
}
