// Why a page differs from its reference, from the ink of both (pixels
// darker than white): whole glyphs, rules or figures one of them lacks,
// the same ink in other colours, or the same page moved a few pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bench/tex_live_corpus/corpus.h"
#include "tests/image_compare/compare.h"

namespace corpus {

namespace {

// Within the tolerance of the peer tests (tools/dvirender/tests).
constexpr double MAX_MISMATCH = 0.005;
constexpr double INK_TOLERANCE = 0.1;
// Ink that went missing or came extra by more than this share of the page
// is a figure's, not a glyph's.
constexpr double FIGURE_SHARE = 0.01;
// A run of missing ink this long in a row or column is a rule.
constexpr int RULE_RUN = 15;
constexpr int MAX_SHIFT = 3;

struct Mask {
    int width = 0, height = 0;
    std::vector<unsigned char> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[y * width + x]; }
};

Mask ink_of(const ic::Image& image) {
    Mask m{image.width, image.height, std::vector<unsigned char>(image.pixels.size())};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const ic::Rgb& p = image.pixels[i];
        m.bits[i] = (p.r + p.g + p.b) / 3 < 250;
    }
    return m;
}

// Ink of `a` with no ink of `b` within a pixel, `b` moved by (dx, dy).
Mask unmatched(const Mask& a, const Mask& b, int dx, int dy) {
    Mask out{a.width, a.height, std::vector<unsigned char>(a.bits.size())};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!a.bits[y * a.width + x]) continue;
            bool near = false;
            for (int j = -1; j <= 1 && !near; ++j)
                for (int i = -1; i <= 1 && !near; ++i) near = b.at(x + i - dx, y + j - dy);
            out.bits[y * a.width + x] = !near;
        }
    return out;
}

long count(const Mask& m) { return std::count(m.bits.begin(), m.bits.end(), 1); }

// Half the summed difference of the two images' colour histograms (each
// channel in 9 levels 32 apart, centred on multiples of 32, so that 127
// and 128 share one), as a share of the pixels: 0 for the same colours in
// any places, 1 for no colour in common.
double colour_distance(const ic::Image& a, const ic::Image& b) {
    std::vector<long> ha(729), hb(729);
    auto level = [](int v) { return (v + 16) >> 5; };
    auto bin = [&](const ic::Rgb& p) { return level(p.r) * 81 + level(p.g) * 9 + level(p.b); };
    for (const ic::Rgb& p : a.pixels) ++ha[bin(p)];
    for (const ic::Rgb& p : b.pixels) ++hb[bin(p)];
    long differ = 0;
    for (size_t i = 0; i < ha.size(); ++i) differ += std::labs(ha[i] - hb[i]);
    return a.pixels.empty() ? 0 : differ / 2.0 / static_cast<double>(a.pixels.size());
}

// Share of the mask's pixels that lie in long horizontal or vertical runs.
double share_in_rules(const Mask& m) {
    long in_runs = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width;) {
            int end = x;
            while (end < m.width && m.at(end, y)) ++end;
            if (end - x >= RULE_RUN) in_runs += end - x;
            x = end > x ? end : x + 1;
        }
    for (int x = 0; x < m.width; ++x)
        for (int y = 0; y < m.height;) {
            int end = y;
            while (end < m.height && m.at(x, end)) ++end;
            if (end - y >= RULE_RUN) in_runs += end - y;
            y = end > y ? end : y + 1;
        }
    const long all = count(m);
    return all ? std::min(1.0, static_cast<double>(in_runs) / static_cast<double>(all)) : 0;
}

}  // namespace

const char* class_name(PageClass c) {
    switch (c) {
    case PageClass::same: return "within tolerance";
    case PageClass::size: return "page size";
    case PageClass::offset: return "offset";
    case PageClass::colour: return "colour";
    case PageClass::edges: return "edges a pixel apart";
    case PageClass::missing_glyph: return "missing glyph";
    case PageClass::missing_rule: return "missing rule";
    case PageClass::missing_figure: return "missing figure";
    case PageClass::extra_ink: return "extra ink";
    case PageClass::differs: return "differs";
    case PageClass::not_drawn: return "not drawn";
    case PageClass::no_reference: return "dvips or gs failed";
    }
    return "?";
}

PageVerdict classify(const ic::Image& ours, const ic::Image& reference) {
    PageVerdict v;
    if (ours.width != reference.width || ours.height != reference.height) return {PageClass::size, 1};
    const ic::MatchResult m = ic::match_images(ours, reference);
    v.mismatch = m.mismatch_fraction();
    const double ink = ic::ink_coverage(reference, 250), our_ink = ic::ink_coverage(ours, 250);
    if (v.mismatch <= MAX_MISMATCH && std::fabs(our_ink - ink) <= ink * INK_TOLERANCE + 1e-4) return v;

    const Mask a = ink_of(ours), b = ink_of(reference);
    const double page = static_cast<double>(a.bits.size());
    const Mask missing = unmatched(b, a, 0, 0), extra = unmatched(a, b, 0, 0);
    const long lost = count(missing), added = count(extra);
    if ((lost + added) / page <= MAX_MISMATCH) {
        // The same ink: in other colours, or along edges a pixel apart.
        v.kind = colour_distance(ours, reference) > MAX_MISMATCH ? PageClass::colour : PageClass::edges;
        return v;
    }
    long best = lost + added;
    for (int dy = -MAX_SHIFT; dy <= MAX_SHIFT; ++dy)
        for (int dx = -MAX_SHIFT; dx <= MAX_SHIFT; ++dx)
            if (dx || dy) best = std::min(best, count(unmatched(b, a, dx, dy)) + count(unmatched(a, b, -dx, -dy)));
    if (best / page <= MAX_MISMATCH) {
        v.kind = PageClass::offset;
        return v;
    }
    if (lost > 2 * added) {
        v.kind = share_in_rules(missing) > 0.6 ? PageClass::missing_rule
                 : lost / page > FIGURE_SHARE ? PageClass::missing_figure
                                              : PageClass::missing_glyph;
    } else if (added > 2 * lost) {
        v.kind = PageClass::extra_ink;
    } else {
        v.kind = PageClass::differs;
    }
    return v;
}

}  // namespace corpus
