// The corpus runner's pieces: running the tools and their peers, the
// classes of a page that differs, and the checks of one document or figure.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/image_compare/image.h"

namespace corpus {

namespace ic = pellix::image_compare;

constexpr int DPI = 100;

// ---- Running programs (corpus_tools.cpp) --------------------------------

struct Run {
    int exit_code = -1;  // -1: did not finish in time
    std::string output;
};
Run run(const std::vector<std::string>& argv, const std::string& folder,
        std::chrono::seconds timeout = std::chrono::seconds(180));

std::vector<std::string> words_of(const std::string& text);
// Ligatures and the soft spacing characters written out, and the
// characters Unicode has twice (the micro sign and mu, the ohm sign and
// Omega, ...) or that writers choose between for the same glyph (a
// right quote or an apostrophe) as one, and a letter with a combining
// accent as the precomposed letter (pdftotext gives the first, a reader
// of the SVG the second), so that word lists of two writers compare.
std::string plain_text(std::string text);
// The words that hold a character with a meaning, without their control
// codes: a font without a text mapping (a bitmap font, LaTeX's picture
// pieces in dvipdfmx's PDF) reads as control or private-use codes, alone
// or glued to the word beside them, which no writer's text is asked to
// match. A control code between readable characters is a letter read by
// its code (a bitmap font's ligature: "de\x1Cnitions") and becomes UNREAD,
// which the word shares below match with one to three characters.
constexpr char UNREAD = '\x1A';
std::vector<std::string> readable_words(const std::vector<std::string>& words);
// The text pdftohtml -xml gives in LaTeX's picture fonts (line10,
// linew10, lcircle10, lcirclew10): their glyphs are line and circle pieces,
// which dvipdfmx's PDF reads by their codes ("'$", "~") and dvips + gs's as
// ZapfDingbats' signs of the same glyph names ("a72": ❅).
std::string picture_piece_text(const std::string& pdftohtml_xml);
// `words` without one of each of `drop` (those it holds).
std::vector<std::string> without_words(const std::vector<std::string>& words, const std::vector<std::string>& drop);
// A word that ends in a hyphen joined with the next, without it, as
// pdftotext joins the last word of a line with the first of the next: for
// text that keeps its lines' hyphens (an SVG page's).
std::vector<std::string> hyphens_joined(const std::vector<std::string>& words);
// The words of `a` (with repeats) that `b` holds too, in a's order.
std::vector<std::string> common_words(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Share of `theirs` (with repeats) that `ours` holds too; 1 when theirs
// is empty. Where a word's letters or pieces touch, pdftotext may split it
// by their sizes or positions (small capitals "S MALL", an ellipsis ".. .",
// an arrow of pieces "−− −⇀", a subscript a hundredth of a point nearer
// or farther) where another reader, or pdftotext on another writer's
// page, keeps it whole, and the other way round. Up to four words joined
// count as the one word they make, at boundaries beside a word of one
// character or of no letter: two words of letters run together still count
// as wrong. A word of theirs of one character that pdftotext set apart (a
// superscript on a line of its own) may end another of theirs.
double words_share(const std::vector<std::string>& ours, const std::vector<std::string>& theirs);
std::string file_text(const std::string& path);

// A reference PDF's words as its pages show them apart (reference_words.cpp),
// for the text of a reader other than pdftotext: pdftotext's words
// (`-bbox-layout`) joined, within each of its lines, where no word space
// stands between them (it splits them where size or baseline changes, at
// a subscript, or at an italic correction); apart from them the words
// that run past the page's edge, of which it keeps the part on the page.
// The pieces of arrows TeX builds of a head and minus signs (an
// extensible arrow with labels over and under it) are counted by their
// characters: pdftotext orders and groups the overlapping pieces by
// their boxes, with the labels' letters among them. pdftotext reads one
// accent over a letter with it (a dot over an X is Ẋ) but two or more
// (mathdots' \dddot) apart, on a line of their own: the reference's
// words made only of spacing accents are counted by their marks against
// the marks of our letters that carry more than one, which count as
// their bare letters.
struct ReferenceWords {
    std::vector<std::string> whole;  // in reading order, hyphenated words joined
    std::vector<std::string> cut;
    std::vector<std::string> pieces;
    std::vector<std::string> accents;
};
// Words of `drop` (one of each) are left out before any is joined.
ReferenceWords reference_words(const std::string& bbox_html, const std::vector<std::string>& drop);
// The characters of UTF-8 text.
std::u32string decoded(const std::string& text);
// A word made of arrows and minus signs only.
bool drawn_piece(const std::string& word);
// A word made of spacing accents only.
bool accents_only(const std::string& word);
// The words both references read alike.
ReferenceWords common_words(const ReferenceWords& a, const ReferenceWords& b);
// words_share of the whole words, a cut word found where one of ours
// holds it, a piece where our text holds its characters.
double words_share(const std::vector<std::string>& ours, const ReferenceWords& theirs);

// ---- A page against its reference (page_classes.cpp) --------------------

enum class PageClass {
    same, size, offset, colour, edges, missing_glyph, missing_rule, missing_figure, extra_ink, differs,
    not_drawn,     // ours failed
    no_reference,  // the peers failed: the page is not counted
};
const char* class_name(PageClass c);

struct PageVerdict {
    PageClass kind = PageClass::same;
    double mismatch = 0;  // share of pixels without a partner
};
PageVerdict classify(const ic::Image& ours, const ic::Image& reference);

// ---- Documents (corpus_documents.cpp) -----------------------------------

struct PageResult {
    std::string document;
    int page = 0;
    PageVerdict verdict;
};

struct DocumentResult {
    std::string name;  // its path under the documentation tree
    bool compiled = false;
    std::vector<PageResult> pages;
    bool pdf_valid = false, pdf_fonts_embedded = false;
    double pdf_words = 0, svg_words = 0;
    double pdf_words_agreed = 0;  // of the words dvipdfmx's and dvips + gs's PDFs both read
    double svg_words_agreed = 0;  // the same for the SVG pages' text
    bool words_from_gs = false;  // the reference words are dvips + gs's
    int svg_pages = 0, svg_well_formed = 0;
    bool texincr_ran = false, texincr_same = false;
    std::string note;  // why a step failed
    // dvirender's error lines on the compared pages (a figure it could
    // not run, PostScript that failed): how many, and the first.
    int render_errors = 0;
    std::string first_render_error;
};

// Every LaTeX document under the folders (a .tex file with
// \documentclass and \begin{document}), in name order.
std::vector<std::string> find_documents(const std::vector<std::string>& roots);

// Copies the document's folder into `work`, compiles it with latex and
// runs every comparison on its first `max_pages` pages.
DocumentResult check_document(const std::string& source, const std::string& root, const std::string& work,
                              int max_pages);

// ---- EPS and PostScript files (corpus_figures.cpp) -----------------------

struct FigureResult {
    std::string name;
    bool drawn = false;  // both programs drew it
    PageVerdict verdict;
};
std::vector<std::string> find_figures(const std::vector<std::string>& roots);
FigureResult check_figure(const std::string& path, const std::string& work);

}  // namespace corpus
