/*
 * Expands by recursion: the first brace expression is found, its alternatives are expanded one by
 * one, and the text before it, those results and the expansion of the rest are multiplied
 * together. Each level marks the active characters of its own slice again. One Expander serves a
 * whole BraceExpand call, so all levels share the flag that keeps the cut message to a single
 * post.
 */
#include "lokadis/search/brace_expand.h"

namespace pellix::lokadis {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Marks the characters that take part in brace syntax: those outside quotes
// and not taken literally after a backslash. Inside single quotes a
// backslash is an ordinary character.
std::vector<bool> active_characters(std::string_view text) {
    std::vector<bool> active(text.size(), false);
    // Holds the quote character now open, or 0; other kinds of quote inside it are plain text. A
    // quote that is never closed leaves everything after it inactive, so in a{b"c} the brace
    // counts as unmatched.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && quote != '\'') {
            ++i;  // the escaped character stays inactive
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else {
            active[i] = true;
        }
    }
    return active;
}

// The '}' that closes the brace at `open`, or kNone.
std::size_t matching_close(std::string_view text, const std::vector<bool>& active, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (!active[i])
            continue;
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return kNone;
}

// The first '{' that opens a brace expression, or kNone.
std::size_t opening_brace(std::string_view text, const std::vector<bool>& active) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!active[i] || text[i] != '{')
            continue;
        // A variable reference is stepped over whole, nested braces included. In "${A}{b,c}" i
        // jumps from 1 to 3, and the brace at 4 is returned. An escaped '$' is inactive and does
        // not shield its brace.
        if (i > 0 && text[i - 1] == '$' && active[i - 1]) {
            std::size_t close = matching_close(text, active, i);
            if (close == kNone)
                return kNone;
            i = close;
            continue;
        }
        bool after_start_or_blank = i == 0 || is_blank(text[i - 1]);
        bool before_blank_end_or_close = i + 1 == text.size() || is_blank(text[i + 1]) || text[i + 1] == '}';
        if (after_start_or_blank && before_blank_end_or_close)
            continue;
        return i;
    }
    return kNone;
}

// The pieces between the commas of depth 0.
std::vector<std::string_view> split_alternatives(std::string_view middle) {
    // An active '{' stands outside quotes, so the middle starts outside them too and can be marked
    // by itself, with indexes that count from its own start.
    std::vector<bool> active = active_characters(middle);
    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (!active[i])
            continue;
        if (middle[i] == '{')
            ++depth;
        else if (middle[i] == '}')
            --depth;
        else if (middle[i] == ',' && depth == 0) {
            pieces.push_back(middle.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when empty, so there is at least one: "x{}y" has a single empty
    // alternative and gives "xy", while "{,}" gives two empty strings.
    pieces.push_back(middle.substr(start));
    return pieces;
}

class Expander {
public:
    explicit Expander(const SearchLog& log) : log_(log) {}

    // Each recursive call gets a shorter slice, so the recursion ends, and each returns at least
    // one string, so no product comes out empty.
    std::vector<std::string> expand(std::string_view text) {
        std::vector<bool> active = active_characters(text);
        std::size_t open = opening_brace(text, active);
        if (open == kNone)
            return {std::string(text)};
        std::size_t close = matching_close(text, active, open);
        if (close == kNone) {
            // The text posted is this level's slice: "{a,b}{c" reports only "{c" and still yields
            // "a{c" and "b{c".
            log_.Post(std::string(text) + ": Unmatched {");
            return {std::string(text)};
        }
        std::vector<std::string> middle;
        // For "a{b,c{d,e}}f" the pieces "b" and "c{d,e}" fill middle with b, cd, ce; the products
        // then give ab, acd, ace and finally abf, acdf, acef.
        for (std::string_view piece : split_alternatives(text.substr(open + 1, close - open - 1)))
            for (std::string& expansion : expand(piece))
                add(middle, std::move(expansion));
        std::vector<std::string> result = product({std::string(text.substr(0, open))}, middle);
        return product(result, expand(text.substr(close + 1)));
    }

private:
    void add(std::vector<std::string>& list, std::string item) {
        if (list.size() < kMaxBraceResults)
            list.push_back(std::move(item));
        else
            report_cut();
    }

    void report_cut() {
        if (!cut_reported_)
            log_.Post("Brace expansion cut after " + std::to_string(kMaxBraceResults) + " results");
        cut_reported_ = true;
    }

    // Every b of `right`, and for each every a of `left`: a + b.
    std::vector<std::string> product(const std::vector<std::string>& left, const std::vector<std::string>& right) {
        std::vector<std::string> out;
        for (const std::string& b : right)
            for (const std::string& a : left) {
                // Tested before adding, so exactly 4096 results pass without a message: twelve
                // pairs like "{a,b}" fit, a thirteenth is cut.
                if (out.size() == kMaxBraceResults) {
                    report_cut();
                    return out;
                }
                out.push_back(a + b);
            }
        return out;
    }

    const SearchLog& log_;
    bool cut_reported_ = false;
};

}  // namespace

std::vector<std::string> BraceExpand(std::string_view text, const SearchLog& log) {
    return Expander(log).expand(text);
}

}  // namespace pellix::lokadis
