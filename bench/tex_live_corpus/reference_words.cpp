// A reference PDF's words as its pages show them apart, for the text of
// another reader (an SVG page's). pdftotext splits a word where its
// letters change size or baseline (a subscript in a name: `reset` `c`
// `allback` for reset_callback set as maths) or stand a tenth of an em
// apart (an italic correction), where the page shows no space; it keeps
// of a line running off the page only the part on the page; and it takes
// the pieces of an extensible arrow and the accents over a letter apart
// from the text beside them. Its words (`-bbox-layout`) are joined within
// each of its lines where no space stands between them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "bench/tex_live_corpus/corpus.h"

namespace corpus {

namespace {

struct PlacedWord {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool cut = false;  // it runs past the page's edge
};

// Neighbours on a line stand closer than this share of their height where
// the page shows no space between them; the narrowest word space TeX sets
// (a thin space, a sixth of an em) is wider.
constexpr double TOUCHING = 0.15;
// A word that ends less than this share of its height from the page's
// edge may be cut there.
constexpr double EDGE = 0.5;
// A word that starts back over the one before by more than this share of
// their height is set over it, not after it.
constexpr double OVERLAP = 0.5;
// Boxes whose tops and bottoms lie less than this share of their height
// apart hold letters of one size on one baseline.
constexpr double SAME_SIZE = 0.05;

double attribute(const std::string& tag, const char* name) {
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = tag.find(key);
    return at == std::string::npos ? 0 : std::strtod(tag.c_str() + at + key.size(), nullptr);
}

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// Whether word b follows word a without a space (a letter TeX's logos
// kern under the one before, as LaTeX's A, lies partly over it).
bool touching(const PlacedWord& a, const PlacedWord& b) {
    // Accents pdftotext reads apart from their letter are no letters of
    // the word they end up beside.
    if (accents_only(a.text) || accents_only(b.text)) return false;
    const double height = std::max(a.y1 - a.y0, b.y1 - b.y0);
    const double gap = b.x0 - a.x1;
    // Letters of one size and baseline that overlap are text set over
    // other text.
    const bool one_size = std::fabs(a.y0 - b.y0) < SAME_SIZE * height && std::fabs(a.y1 - b.y1) < SAME_SIZE * height;
    return b.x0 > a.x0 && gap >= (one_size ? 0 : -OVERLAP * height) && gap < TOUCHING * height;
}

// Whether word b is a script stacked under or over word a (x_1^b).
bool stacked(const PlacedWord& a, const PlacedWord& b) {
    return std::fabs(a.x0 - b.x0) < TOUCHING * std::max(a.y1 - a.y0, b.y1 - b.y0) && (b.y0 >= a.y1 || a.y0 >= b.y1);
}

// A line's words, neighbours without a space between them joined; those
// of a turned line (taller than wide) as they are.
void join_touching(const std::vector<PlacedWord>& line, bool turned, ReferenceWords* out) {
    for (size_t i = 0; i < line.size();) {
        std::string before;  // the word's text before its last piece
        PlacedWord last = line[i];  // the last piece, or the scripts stacked last
        bool cut = last.cut;
        for (++i; i < line.size(); ++i) {
            const PlacedWord& next = line[i];
            if (!turned && stacked(last, next)) {
                // The upper first, as TeX sets them.
                last.text = next.y1 <= last.y0 ? next.text + last.text : last.text + next.text;
                last.y0 = std::min(last.y0, next.y0);
                last.x1 = std::max(last.x1, next.x1);
                last.y1 = std::max(last.y1, next.y1);
            } else if (!turned && touching(last, next)) {
                before += last.text;
                last = next;
            } else {
                break;
            }
            cut = cut || next.cut;
        }
        for (const std::string& word : words_of(plain_text(before + last.text))) (cut ? out->cut : out->whole).push_back(word);
    }
}

}  // namespace

bool drawn_piece(const std::string& word) {
    for (char32_t code : decoded(word)) {
        const bool arrow = (code >= 0x2190 && code < 0x2200) || (code >= 0x27F0 && code < 0x2800) ||
                           (code >= 0x2900 && code < 0x2980);
        if (!arrow && code != 0x2212) return false;
    }
    return !word.empty();
}

ReferenceWords reference_words(const std::string& bbox_html, const std::vector<std::string>& drop) {
    std::map<std::string, long> dropping;
    for (const std::string& word : drop) ++dropping[word];
    ReferenceWords words;
    std::vector<PlacedWord> line;
    bool turned = false;
    double width = 0, height = 0;
    for (size_t at = 0; (at = bbox_html.find('<', at)) != std::string::npos;) {
        const size_t close = bbox_html.find('>', at);
        if (close == std::string::npos) break;
        const std::string tag = bbox_html.substr(at, close - at + 1);
        if (tag.rfind("<line ", 0) == 0) {
            turned = attribute(tag, "yMax") - attribute(tag, "yMin") > attribute(tag, "xMax") - attribute(tag, "xMin");
        } else if (tag.rfind("<page ", 0) == 0) {
            width = attribute(tag, "width");
            height = attribute(tag, "height");
        } else if (tag == "</line>") {
            join_touching(line, turned, &words);
            line.clear();
        } else if (tag.rfind("<word ", 0) == 0) {
            const size_t end = bbox_html.find("</word>", close);
            if (end == std::string::npos) break;
            PlacedWord w{unescaped(bbox_html.substr(close + 1, end - close - 1)), attribute(tag, "xMin"),
                         attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax")};
            // pdftotext drops the letters beyond the edge: a word cut there
            // ends within half a letter of it.
            const double edge = EDGE * (w.y1 - w.y0);
            w.cut = w.x0 < edge || w.y0 < 0 || w.x1 > width - edge || w.y1 > height;
            if (auto d = dropping.find(w.text); d != dropping.end() && d->second > 0)
                --d->second;
            else
                line.push_back(std::move(w));
            at = end;
            continue;
        }
        at = close;
    }
    join_touching(line, turned, &words);
    std::vector<std::string> whole;
    for (const std::string& word : hyphens_joined(readable_words(words.whole)))
        (drawn_piece(word) ? words.pieces : accents_only(word) ? words.accents : whole).push_back(word);
    words.whole = std::move(whole);
    words.cut = readable_words(words.cut);
    return words;
}

}  // namespace corpus
