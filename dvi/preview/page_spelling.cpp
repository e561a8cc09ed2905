#include "dvi/preview/page_spelling.h"

#include <algorithm>

#include "dvi/search/text_matcher.h"

namespace {

const StopPoint& at(const StopPointList& list, int i) { return list.points[static_cast<size_t>(i)]; }

bool toggle_of(const StopPoint& p) { return (p.flags & STOP_TOGGLE) != 0; }

// The letters a stop point's character stands for.
int letters_of(const StopPoint& p, const uint16_t* map, char16_t* letters)
{
    const uint16_t code = p.code < 256 ? map[p.code] : p.code;
    return Spell_Out_Ligature(code, letters);
}

// Words of the stop points [from, to): built one at a time and checked
// when they end.
class WordScan {
public:
    WordScan(StopPointList* list, int to, const uint16_t* map, const PageSpelling& checker)
        : list_(*list), to_(to), map_(map), checker_(checker)
    {
    }

    void run(int from)
    {
        for (int i = from; i < to_; ++i)
            step(i);
        finish();
    }

    std::vector<SpellUnderline> underlines;

private:
    StopPointList& list_;
    int to_;
    const uint16_t* map_;
    const PageSpelling& checker_;

    std::vector<uint16_t> codes_;  // the word's letters so far
    std::vector<int> marked_;      // its stop points: characters and the run ends inside it
    int last_char_ = -1;           // the word's last character
    bool hyphen_pending_ = false;  // the word goes on after a hyphen at the line's end

    // A run end or a math character ends a word when a gap or another
    // line follows it.
    bool gap_after(int i) const
    {
        if (i + 1 >= to_)
            return true;
        const StopPoint& p = at(list_, i);
        const StopPoint& next = at(list_, i + 1);
        return next.x - p.x > 1 || next.y != p.y;
    }

    // The next character after i, run ends skipped: within the word, or
    // also across the gap to the next word or line.
    int next_char(int i, bool across_gaps) const
    {
        for (int j = i + 1; j < to_; ++j) {
            if (at(list_, j).code == STOP_BOX_ENTRY)
                return -1;
            if (at(list_, j).code != STOP_RUN_END)
                return j;
            if (!across_gaps && gap_after(j))
                return -1;
        }
        return -1;
    }

    // A hyphen that ends its line with the next line's first character
    // set from the same place of the source: TeX broke the word there (a
    // hyphen of the source has a place of its own).
    bool hyphen_breaks_word(int i) const
    {
        const int j = next_char(i, true);
        if (j < 0)
            return false;
        const StopPoint& hyphen = at(list_, i);
        const StopPoint& next = at(list_, j);
        return next.y != hyphen.y && next.file_special == hyphen.file_special && next.line == hyphen.line
            && next.column == hyphen.column;
    }

    bool letter_follows(int i) const
    {
        const int j = next_char(i, false);
        char16_t letters[4];
        return j >= 0 && letters_of(at(list_, j), map_, letters) > 0 && checker_.is_letter(letters[0]);
    }

    void step(int i)
    {
        const StopPoint& p = at(list_, i);
        if (p.code == STOP_BOX_ENTRY) {
            finish();
            return;
        }
        const bool run_end = p.code == STOP_RUN_END;
        if (run_end || (p.flags & STOP_MATH)) {
            if (gap_after(i)) {
                if (run_end && hyphen_pending_)
                    marked_.push_back(i);
                else
                    finish();
                return;
            }
            if (run_end) {
                if (!codes_.empty())
                    marked_.push_back(i);
                return;
            }
        }
        char16_t letters[4];
        const int n = letters_of(p, map_, letters);
        if (last_char_ >= 0 && !hyphen_pending_ && toggle_of(p) != toggle_of(at(list_, last_char_)))
            finish();
        if (n == 1 && letters[0] == '-') {
            if (!codes_.empty() && hyphen_breaks_word(i)) {
                hyphen_pending_ = true;
                add(i, nullptr, 0);
            } else {
                finish();
            }
            return;
        }
        const bool apostrophe = n == 1 && (letters[0] == '\'' || letters[0] == 0x2019);
        if (apostrophe && checker_.handle_abbrevs && !codes_.empty() && letter_follows(i)) {
            const uint16_t quote = '\'';
            add(i, &quote, 1);
            return;
        }
        for (int k = 0; k < n; ++k)
            if (!checker_.is_letter(letters[k])) {
                finish();
                return;
            }
        uint16_t codes[4];
        for (int k = 0; k < n; ++k)
            codes[k] = letters[k];
        add(i, codes, n);
    }

    void add(int i, const uint16_t* codes, int n)
    {
        for (int k = 0; k < n && codes_.size() < SPELL_WORD_LIMIT; ++k)
            codes_.push_back(codes[k]);
        if (n > 0)
            hyphen_pending_ = false;
        marked_.push_back(i);
        last_char_ = i;
    }

    void finish()
    {
        if (!codes_.empty() && !checker_.correct(codes_.data(), static_cast<int>(codes_.size()))) {
            for (int i : marked_)
                list_.points[static_cast<size_t>(i)].flags |= STOP_MISSPELLED;
            underline();
        }
        codes_.clear();
        marked_.clear();
        last_char_ = -1;
        hyphen_pending_ = false;
    }

    // One piece per baseline, from the first character's origin to where
    // the last one ends (the record after it on that line).
    void underline()
    {
        SpellUnderline piece;
        bool open = false;
        int32_t baseline = 0;
        for (int i : marked_) {
            const StopPoint& p = at(list_, i);
            if (p.code == STOP_RUN_END)
                continue;
            if (open && p.y != baseline) {
                underlines.push_back(piece);
                open = false;
            }
            int32_t end = p.x + std::max<int32_t>(1, p.height / 2);
            if (i + 1 < list_.count && at(list_, i + 1).y == p.y && at(list_, i + 1).x > p.x)
                end = at(list_, i + 1).x;
            if (!open) {
                piece = SpellUnderline{p.x, end, p.y + 2};
                baseline = p.y;
                open = true;
            }
            piece.x1 = std::max(piece.x1, end);
        }
        if (open)
            underlines.push_back(piece);
    }
};

// The records of the misspelled word the last hit test found.
std::vector<StopPoint> last_hit;

}  // namespace

std::vector<SpellUnderline> Spell_StopPoints(StopPointList* list, int from, int to, const uint16_t* map,
                                             const PageSpelling* checker)
{
    from = std::max(from, 0);
    to = std::min(to, list->count);
    for (int i = from; i < to; ++i)
        list->points[static_cast<size_t>(i)].flags &= ~STOP_MISSPELLED;
    if (!checker || !checker->is_letter || !checker->correct || from >= to)
        return {};
    WordScan scan(list, to, map, *checker);
    scan.run(from);
    return std::move(scan.underlines);
}

namespace {

// The stop points [first, last] of the marked word around index of the
// records; false when the record bears no mark.
bool word_span(const StopPoint* points, int count, int index, int* first, int* last)
{
    if (index < 0 || index >= count || !(points[index].flags & STOP_MISSPELLED))
        return false;
    const bool toggle = toggle_of(points[index]);
    auto in_word = [&](int i) {
        return i >= 0 && i < count && (points[i].flags & STOP_MISSPELLED) && toggle_of(points[i]) == toggle;
    };
    *first = *last = index;
    while (in_word(*first - 1))
        --*first;
    while (in_word(*last + 1))
        ++*last;
    return true;
}

// The word of the records [first, last].
MisspelledWord word_of(const StopPoint* points, int first, int last, const uint16_t* map)
{
    MisspelledWord word;
    const StopPoint* first_char = nullptr;
    const StopPoint* last_char = nullptr;
    for (int i = first; i <= last; ++i) {
        const StopPoint& p = points[i];
        if (!Stop_Is_Char(p))
            continue;
        char16_t letters[4];
        const int n = letters_of(p, map, letters);
        if (n == 1 && letters[0] == '-')
            continue;
        for (int k = 0; k < n && word.word.size() < SPELL_WORD_LIMIT; ++k)
            word.word.push_back(letters[k]);
        if (!first_char)
            first_char = &p;
        last_char = &p;
    }
    if (!first_char)
        return word;
    word.found = true;
    word.file_special = first_char->file_special;
    word.line1 = first_char->line;
    word.column1 = first_char->column;
    word.line2 = last_char->line;
    // The range ends just after the last character.
    word.column2 = last_char->column > 0 ? last_char->column + 1 : 0;
    return word;
}

}  // namespace

MisspelledWord Misspelled_Word_At(const StopPointList& list, int index, const uint16_t* map)
{
    int first = 0, last = 0;
    if (!word_span(list.points.data(), list.count, index, &first, &last))
        return {};
    return word_of(list.points.data(), first, last, map);
}

void Remember_Misspelled_Hit(const StopPointList& list, int index)
{
    int first = 0, last = 0;
    last_hit.clear();
    if (word_span(list.points.data(), list.count, index, &first, &last))
        last_hit.assign(list.points.begin() + first, list.points.begin() + last + 1);
}

MisspelledWord Last_Misspelled_Hit(const uint16_t* map)
{
    if (last_hit.empty())
        return {};
    return word_of(last_hit.data(), 0, static_cast<int>(last_hit.size()) - 1, map);
}
