/*
 * Turns a title's TeX source into plain UTF-8 without expanding any macro. Readable_Title runs a
 * Reader over the source and then tidies the spaces. The Reader's methods share one cursor, at_:
 * step takes a character and hands a backslash on to control_word or accent, which consult the
 * tables and consume the arguments or dimensions that belong to the command. Braces print nothing,
 * so the text of a group is read in its turn like any other. An accent's argument goes to a second
 * Reader, and the accent is put on what that one returns.
 */
#include "shell/outline_title_text.h"

#include <cctype>
#include <cstring>

namespace {

// The cast matters for UTF-8 bytes above 0x7F: where char is signed they would be negative, which
// isalpha and isdigit do not define.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Control words that print a word or a character of their own.
struct Word {
    // The name without its backslash, compared whole and with case, so "l" does not match "ldots"
    // and the order of the entries is free.
    const char* name;
    const char* text;
};
constexpr Word WORDS[] = {
    {"TeX", "TeX"},
    {"LaTeX", "LaTeX"},
    {"LaTeXe", "LaTeX2e"},
    {"BibTeX", "BibTeX"},
    {"XeTeX", "XeTeX"},
    {"XeLaTeX", "XeLaTeX"},
    {"LuaTeX", "LuaTeX"},
    {"LuaLaTeX", "LuaLaTeX"},
    {"pdfTeX", "pdfTeX"},
    {"pdfLaTeX", "pdfLaTeX"},
    {"ConTeXt", "ConTeXt"},
    {"METAFONT", "METAFONT"},
    {"MF", "METAFONT"},
    {"MP", "MetaPost"},
    {"AmS", "AMS"},
    {"ss", "\xc3\x9f"},
    {"ae", "\xc3\xa6"},
    {"AE", "\xc3\x86"},
    {"oe", "\xc5\x93"},
    {"OE", "\xc5\x92"},
    {"o", "\xc3\xb8"},
    {"O", "\xc3\x98"},
    {"aa", "\xc3\xa5"},
    {"AA", "\xc3\x85"},
    {"l", "\xc5\x82"},
    {"L", "\xc5\x81"},
    {"i", "i"},
    {"j", "j"},
    {"ldots", "\xe2\x80\xa6"},
    {"dots", "\xe2\x80\xa6"},
    {"textendash", "\xe2\x80\x93"},
    {"textemdash", "\xe2\x80\x94"},
    {"S", "\xc2\xa7"},
    {"P", "\xc2\xb6"},
    {"copyright", "\xc2\xa9"},
    {"textbackslash", "\\"},
    {"slash", "/"},
    {"quad", " "},
    {"qquad", " "},
    {"nobreakspace", " "},
};

// Control words whose first argument is no text: a length, a key, a
// colour, a note. \texorpdfstring's first is the typeset form; its second,
// kept, is the plain one.
constexpr const char* DROPS_ARGUMENT[] = {"hspace", "vspace", "label",   "index", "footnote",  "thanks",
                                          "cite",   "ref",    "pageref", "color", "textcolor", "texorpdfstring"};

// Control words followed by a dimension (glue also by its stretch and
// shrink).
constexpr const char* TAKES_DIMENSION[] = {"kern",  "lower", "raise", "moveleft", "moveright",
                                           "hskip", "vskip", "mkern", "mskip"};

// Accented letters: after each accent, pairs of a base letter and the
// letter it becomes.
struct Accent {
    char accent;
    // Each pair is a one-byte base letter and exactly one multi-byte UTF-8 character; accent()
    // finds the next pair by that. The pairs are separate literals because a hex escape swallows
    // any hex digits after it: "\xa1" followed directly by "e" would read as one escape.
    const char* letters;
};
constexpr Accent ACCENTS[] = {
    {'\'',
     "a\xc3\xa1"
     "e\xc3\xa9"
     "i\xc3\xad"
     "o\xc3\xb3"
     "u\xc3\xba"
     "y\xc3\xbd"
     "A\xc3\x81"
     "E\xc3\x89"
     "I\xc3\x8d"
     "O\xc3\x93"
     "U\xc3\x9a"
     "Y\xc3\x9d"
     "c\xc4\x87"
     "C\xc4\x86"
     "n\xc5\x84"
     "N\xc5\x83"
     "s\xc5\x9b"
     "S\xc5\x9a"
     "z\xc5\xba"
     "Z\xc5\xb9"},
    {'`',
     "a\xc3\xa0"
     "e\xc3\xa8"
     "i\xc3\xac"
     "o\xc3\xb2"
     "u\xc3\xb9"
     "A\xc3\x80"
     "E\xc3\x88"
     "I\xc3\x8c"
     "O\xc3\x92"
     "U\xc3\x99"},
    {'^',
     "a\xc3\xa2"
     "e\xc3\xaa"
     "i\xc3\xae"
     "o\xc3\xb4"
     "u\xc3\xbb"
     "A\xc3\x82"
     "E\xc3\x8a"
     "I\xc3\x8e"
     "O\xc3\x94"
     "U\xc3\x9b"},
    {'"',
     "a\xc3\xa4"
     "e\xc3\xab"
     "i\xc3\xaf"
     "o\xc3\xb6"
     "u\xc3\xbc"
     "y\xc3\xbf"
     "A\xc3\x84"
     "E\xc3\x8b"
     "I\xc3\x8f"
     "O\xc3\x96"
     "U\xc3\x9c"},
    {'~',
     "a\xc3\xa3"
     "n\xc3\xb1"
     "o\xc3\xb5"
     "A\xc3\x83"
     "N\xc3\x91"
     "O\xc3\x95"},
    {'c',
     "c\xc3\xa7"
     "C\xc3\x87"
     "s\xc5\x9f"
     "S\xc5\x9e"},
    {'v',
     "c\xc4\x8d"
     "C\xc4\x8c"
     "s\xc5\xa1"
     "S\xc5\xa0"
     "z\xc5\xbe"
     "Z\xc5\xbd"
     "r\xc5\x99"
     "R\xc5\x98"
     "e\xc4\x9b"
     "E\xc4\x9a"
     "n\xc5\x88"
     "N\xc5\x87"},
    {'r',
     "a\xc3\xa5"
     "A\xc3\x85"
     "u\xc5\xaf"
     "U\xc5\xae"},
    {'H',
     "o\xc5\x91"
     "O\xc5\x90"
     "u\xc5\xb1"
     "U\xc5\xb0"},
};
// Eight accents within one another are read; the argument of a ninth is dropped.
constexpr int MAX_ACCENT_DEPTH = 8;
// A mark listed here or below but absent from ACCENTS loses only the mark: "\k{a}" reads "a".
constexpr const char LETTER_ACCENTS[] = "cvrHukdbt";
constexpr const char SYMBOL_ACCENTS[] = "'`^\"~=.";

template <typename Table>
bool listed(const Table& table, std::string_view name) {
    for (const char* entry : table)
        if (name == entry) return true;
    return false;
}

class Reader {
public:
    // An accent's argument is read by a reader of its own, one level
    // deeper; a title nesting accents deeper than any word needs loses
    // the innermost ones rather than the stack.
    Reader(std::string_view tex, int depth) : s_(tex), depth_(depth) {}

    // Ends on any input, since step consumes at least one character each time.
    std::string text() {
        std::string out;
        while (at_ < s_.size()) step(&out);
        return out;
    }

private:
    void skip_spaces() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    // Moves the cursor only on a match. It matches a prefix, so "fil" also succeeds on "fill". at_
    // must not lie beyond the end, where substr throws.
    bool skip_keyword(const char* word) {
        const size_t n = std::strlen(word);
        if (s_.substr(at_, n) != word) return false;
        at_ += n;
        return true;
    }
    // A brace group (given back without its braces), or one token.
    std::string_view argument() {
        skip_spaces();
        if (at_ >= s_.size()) return {};
        const size_t start = at_;
        if (s_[at_] == '{') {
            int depth = 0;
            for (; at_ < s_.size(); ++at_) {
                // A backslash takes the next character with it, so in "{a\}b}" the escaped brace
                // does not close the group.
                if (s_[at_] == '\\')
                    ++at_;
                else if (s_[at_] == '{')
                    ++depth;
                else if (s_[at_] == '}' && --depth == 0)
                    break;
            }
            // The cursor goes past the closing brace while end stays on it. Without a closing
            // brace the group is the rest of the text.
            const size_t end = at_ < s_.size() ? at_++ : at_;
            return s_.substr(start + 1, end - start - 1);
        }
        if (s_[at_] == '\\' && at_ + 1 < s_.size() && is_letter(s_[at_ + 1])) {
            ++at_;
            while (at_ < s_.size() && is_letter(s_[at_])) ++at_;
            // The backslash stays in the token, so that the Reader given "\i" as an accent's
            // argument sees a control word and not a bare letter.
            const std::string_view word = s_.substr(start, at_ - start);
            skip_spaces();
            return word;
        }
        // An escaped symbol such as "\&" is one token of two characters.
        at_ += s_[at_] == '\\' && at_ + 1 < s_.size() ? 2 : 1;
        return s_.substr(start, at_ - start);
    }
    void skip_optional_argument() {
        skip_spaces();
        if (at_ >= s_.size() || s_[at_] != '[') return;
        // The first "]" ends the argument, nested or not; without one, the rest of the text is
        // skipped.
        const size_t close = s_.find(']', at_);
        at_ = close == std::string_view::npos ? s_.size() : close + 1;
    }
    // "-.05em", "1em plus 2pt minus 1fil", "\fontdimen2".
    void skip_dimension() {
        skip_spaces();
        while (at_ < s_.size() && (s_[at_] == '-' || s_[at_] == '+' || s_[at_] == ' ')) ++at_;
        if (at_ < s_.size() && s_[at_] == '\\') {
            argument();
            return;
        }
        while (at_ < s_.size() && (is_digit(s_[at_]) || s_[at_] == '.' || s_[at_] == ',')) ++at_;
        skip_spaces();
        // In "1.5truein" the number is gone by now, "true" goes here and "in" below as the unit.
        skip_keyword("true");
        // Tried before the two-letter units, which would take "fi" and leave an "l" in the title.
        if (skip_keyword("fil")) {
            while (at_ < s_.size() && s_[at_] == 'l') ++at_;
        } else if (at_ + 1 < s_.size() && is_letter(s_[at_]) && is_letter(s_[at_ + 1])) {
            at_ += 2;
        }
        if (at_ < s_.size() && s_[at_] == ' ') ++at_;  // the one optional space after a unit
    }
    void skip_glue() {
        skip_dimension();
        // Looking for "plus" or "minus" passes over spaces; if no keyword follows, the cursor
        // returns here so that they remain for the text.
        size_t end = at_;
        skip_spaces();
        if (skip_keyword("plus")) {
            skip_dimension();
            end = at_;
            skip_spaces();
        }
        if (skip_keyword("minus"))
            skip_dimension();
        else
            at_ = end;
    }
    // The accent on the first letter of its argument; a letter the table
    // lacks stays as it is.
    void accent(char mark, std::string* out) {
        const std::string_view inner = argument();
        // The argument is already consumed, so reading goes on behind it.
        if (depth_ >= MAX_ACCENT_DEPTH) return;
        std::string letters = Reader(inner, depth_ + 1).text();
        for (const Accent& entry : ACCENTS) {
            if (entry.accent != mark || letters.empty()) continue;
            for (const char* base = entry.letters; *base;) {
                // For "e\xc3\xa9", base + 1 is the lead byte; the loop passes the continuation
                // byte 0xA9, so end is base + 3 and two bytes replace the "e".
                const char* end = base + 2;
                while ((static_cast<unsigned char>(*end) & 0xC0) == 0x80) ++end;
                // Only a plain letter can match. In "\'{\^a}" the inner Reader has already made a
                // two-byte letter, which stays as it is.
                if (*base == letters[0]) {
                    letters.replace(0, 1, base + 1, static_cast<size_t>(end - base - 1));
                    break;
                }
                base = end;
            }
        }
        *out += letters;
    }
    void lowered_e(std::string* out) {
        // Anything but the boxed E puts the cursor back, and the box's text is then read in the
        // usual way.
        const size_t before = at_;
        if (skip_keyword("\\hbox")) {
            skip_spaces();
            if (skip_keyword("{E}")) {
                *out += 'e';
                return;
            }
        }
        at_ = before;
    }
    void control_word(std::string* out) {
        const size_t start = at_;
        while (at_ < s_.size() && is_letter(s_[at_])) ++at_;
        const std::string_view name = s_.substr(start, at_ - start);
        if (at_ < s_.size() && s_[at_] == '*') ++at_;
        // Only one-letter names are accents, so "\c" is one and "\cite" is not.
        if (name.size() == 1 && std::strchr(LETTER_ACCENTS, name[0])) return accent(name[0], out);
        skip_spaces();  // TeX drops the spaces after a control word
        for (const Word& word : WORDS)
            if (name == word.name) {
                *out += word.text;
                return;
            }
        // Only the first argument goes: "\textcolor{red}{word}" leaves "{word}" to be read as
        // text. A name in none of the tables prints nothing, and its arguments are kept.
        if (listed(DROPS_ARGUMENT, name)) {
            skip_optional_argument();
            if (name == "hspace") *out += ' ';
            argument();
        } else if (listed(TAKES_DIMENSION, name)) {
            // True of hskip, vskip and mskip, which separate words; the kerns and shifts print
            // nothing, so the letters around them join.
            if (name.substr(1) == "skip") {
                skip_glue();
                *out += ' ';
            } else {
                skip_dimension();
            }
            // The TeX logo's E is lowered between its T and X: "T\kern-.1667em
            // \lower.5ex\hbox{E}\kern-.125emX", in BibTeX's too.
            if (name == "lower" && !out->empty() && out->back() == 'T') lowered_e(out);
        }
    }
    void step(std::string* out) {
        const char c = s_[at_++];
        switch (c) {
            case '\\': {
                if (at_ >= s_.size()) return;
                if (is_letter(s_[at_])) return control_word(out);
                const char symbol = s_[at_++];
                if (symbol == '\0') return;  // strchr would find the tables' ends
                if (std::strchr(SYMBOL_ACCENTS, symbol)) return accent(symbol, out);
                if (std::strchr("&%_$#{}", symbol))
                    *out += symbol;
                else if (std::strchr(" \\,;:\n\t", symbol))
                    *out += ' ';
                // Other symbols print nothing: "hy\-phen" reads "hyphen".
                return;
            }
            case '{':
            case '}':
                return;
            case '~':
                *out += ' ';
                return;
            case '$':
                // In math "^" and "_" are dropped and hyphens stay single, so "$x^2$" reads "x2".
                // An escaped "\$" never gets here.
                math_ = !math_;
                return;
            case '^':
            case '_':
                if (!math_) *out += c;
                return;
            case '-':
                // Three hyphens are tried before two, or "---" would become an en dash and a
                // hyphen.
                if (!math_ && s_.substr(at_, 2) == "--") {
                    at_ += 2;
                    *out += "\xe2\x80\x94";
                } else if (!math_ && s_.substr(at_, 1) == "-") {
                    at_ += 1;
                    *out += "\xe2\x80\x93";
                } else {
                    *out += c;
                }
                return;
            default:
                *out += c;
        }
    }

    std::string_view s_;
    int depth_;
    size_t at_ = 0;
    bool math_ = false;
};

}  // namespace

std::string Readable_Title(std::string_view tex) {
    const std::string text = Reader(tex, 0).text();
    std::string out;
    for (const char c : text) {
        // A space is added only after a printed character, which drops leading ones and merges
        // runs, including those made by "~" or "\quad".
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    // Runs are already merged, so at most one space is left at the end.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
