/*
 * Decides for each anchor name whether it beats the result already in the record. The setup picks
 * the mode: nearest line, exact name, or closest name with an exact one preferred. The matcher
 * keeps the best distance or score between calls and clears keep_searching once no better result
 * is possible, which lets the page loop stop early.
 */
#include "dvi/search/label_matcher.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_page_label.h"

namespace {

constexpr char LINE_MARK[] = "@line.";

void take(LabelMatcher* m, int page, const std::string& name, int32_t v)
{
    DVI_SearchRecord* record = m->record;
    record->page = page;
    record->left = 0;
    record->top = v / 65536;
    char text[200];
    std::snprintf(text, sizeof text, "(%.120s) -> %d + %d/%d", name.c_str(), page, record->top,
                  static_cast<int>(v));
    DVI_Message(std::string("Matched ") + text);
}

// Equal leading characters, the k-th (from 0) weighing 0.5^k.
double leading_score(const std::string& a, const std::string& b)
{
    // The weights sum to less than 2, so one more equal character outweighs nothing but a shorter
    // prefix: "section.x" against "section.1" scores 1.9921875 for eight characters.
    double score = 0, weight = 1;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            break;
        score += weight;
        weight /= 2;
    }
    return score;
}

}  // namespace

void Start_Label_Matcher(LabelMatcher* m, DVI_SearchRecord* record, bool search_all)
{
    *m = LabelMatcher{};
    m->record = record;
    m->keep_searching = search_all;
    record->length = static_cast<int>(record->text.size());
    size_t mark = record->text.find(LINE_MARK);
    if (mark != std::string::npos) {
        size_t after = mark + sizeof LINE_MARK - 1;
        m->wanted_line = Leading_Number(record->text.c_str() + after);
        record->length = static_cast<int>(after);
        m->keep_searching = true;
        m->best_distance = 32000;
    }
}

void DVI_Match_Label(LabelMatcher* m, int page, const std::string& name, int32_t v)
{
    const std::string pattern = m->record->text.substr(0, m->record->length);
    if (m->wanted_line >= 0) {
        if (name.size() < pattern.size() || strncasecmp(name.c_str(), pattern.c_str(), pattern.size()) != 0)
            return;
        long long distance = std::llabs(static_cast<long long>(Leading_Number(name.c_str() + pattern.size()))
                                        - m->wanted_line);
        if (distance < m->best_distance) {
            m->best_distance = static_cast<int>(distance);
            take(m, page, name, v);
            if (distance == 0)
                m->keep_searching = false;
        }
        return;
    }
    if (m->exact)
        return;
    if (strcasecmp(name.c_str(), pattern.c_str()) == 0) {
        // The rest of the page is still scanned after a hit; this flag keeps a later duplicate
        // from replacing it.
        m->exact = true;
        m->keep_searching = false;
        take(m, page, name, v);
        return;
    }
    if (!m->keep_searching)
        return;
    double score = leading_score(name, pattern);
    // Starting from 0, a name whose first character differs is not taken, and a tie keeps the
    // earlier anchor.
    if (score > m->best_score) {
        m->best_score = score;
        take(m, page, name, v);
    }
}

