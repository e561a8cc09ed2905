/*
 * Scores how many of a reference's words also occur in ours, and holds the helpers that run tools
 * and turn their output into comparable words. Text is first evened out (plain_text, words_of,
 * readable_words, hyphens_joined), and the words_share functions then match the two lists.
 * Matching works on counts: a word of ours that is used up cannot serve again in the same tally,
 * so repeats have to be matched by repeats. readable_words leaves UNREAD where a letter could not
 * be read, and take later treats that mark as a wildcard. Text is UTF-8 throughout and is stepped
 * through by utf8_length.
 */
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bench/tex_live_corpus/corpus.h"
#include "platform/process.h"
#include "tests/export_text/canonical_text.h"
#include "writers/accent_composition.h"

namespace corpus {

namespace {

// Length in bytes of the character at `at`, judged by its lead byte alone: E2 gives 3, C3 gives 2.
// It is cut to the bytes that remain, so a sequence broken off at the end is not read past, and it
// is at least 1 inside the text, so loops that step by it always advance.
size_t utf8_length(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    return std::min(text.size() - at, size_t{lead < 0x80 ? 1u : lead >= 0xF0 ? 4u : lead >= 0xE0 ? 3u : 2u});
}

// The most characters a letter read by its code stands for (a ligature
// spelt out: "ffi").
constexpr int MOST_UNREAD_CHARACTERS = 3;

// Whether `word` is `pattern`, each UNREAD in it one to three characters.
bool matches_unread(const std::string& pattern, size_t p, const std::string& word, size_t w) {
    // Both must end together; a pattern used up before the word is no match.
    if (p == pattern.size()) return w == word.size();
    if (pattern[p] != UNREAD) return w < word.size() && pattern[p] == word[w] && matches_unread(pattern, p + 1, word, w + 1);
    // Tries one character, then two, then three, going back when the rest does not fit. For o,
    // UNREAD, c, e against "office", taking "f" and "ff" fails at the c, and "ffi" leaves "ce",
    // which matches.
    for (int n = 1; n <= MOST_UNREAD_CHARACTERS && w < word.size(); ++n) {
        w += utf8_length(word, w);
        if (matches_unread(pattern, p + 1, word, w)) return true;
    }
    return false;
}

// Takes one of `have` that is `word` (or matches it, when it holds letters
// read by their codes); false when none is left.
bool take(std::map<std::string, long>& have, const std::string& word) {
    // The exact word goes first, so that a wildcard match does not use up another word while an
    // equal one is left.
    if (auto at = have.find(word); at != have.end() && at->second > 0) {
        --at->second;
        return true;
    }
    if (word.find(UNREAD) == std::string::npos) return false;
    // The first match in map order is taken, whichever others would fit too. Only `word` is read
    // as a pattern; an UNREAD in a candidate is no wildcard.
    for (auto& [candidate, count] : have)
        if (count > 0 && matches_unread(word, 0, candidate, 0)) {
            --count;
            return true;
        }
    return false;
}

}  // namespace

// The code points of a UTF-8 word. The mask 0x7F >> length strips the length bits of the lead
// byte: for E2 88 97 the length is 3 and the mask 0x0F, giving 2, then 0x88, then 0x2217. The
// bytes are not checked for being valid UTF-8.
std::u32string decoded(const std::string& word) {
    std::u32string codes;
    for (size_t i = 0; i < word.size();) {
        const unsigned char lead = static_cast<unsigned char>(word[i]);
        const size_t length = utf8_length(word, i);
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(word[i + k]) & 0x3F);
        codes += code;
        i += length;
    }
    return codes;
}

// The command starts in `folder`, so relative file names among its arguments are resolved there.
// Its output is captured into the result along with the exit code.
Run run(const std::vector<std::string>& argv, const std::string& folder, std::chrono::seconds timeout) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = pellix::platform::run_command(argv, timeout, options);
    return {r.exit_code, r.output};
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Gives one spelling to characters that tools write in different ways, and composes accents last,
// on the replaced text. Each pair is replaced until none is left, so no replacement may contain
// the text it stands for, or the loop would not end.
std::string plain_text(std::string text) {
    const std::pair<const char*, const char*> spelt[] = {
        {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
        {"\xEF\xAC\x84", "ffl"}, {"\xC2\xA0", " "}, {"\x0C", " "},
        {"\xC2\xB5", "\xCE\xBC"},      // micro sign: mu
        {"\xE2\x84\xA6", "\xCE\xA9"},  // ohm sign: Omega
        {"\xE2\x88\x86", "\xCE\x94"},  // increment: Delta
        {"\xCF\x86", "\xCF\x95"},      // phi: the phi symbol (TeX's two phis)
        {"\xE2\x80\x99", "'"}, {"\xE2\x80\x98", "'"}, {"\xE2\x88\x97", "*"}};
    for (const auto& [from, to] : spelt)
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
    return pellix::export_text::composed_text(text);
}

// Cleans words of control codes and drops those with nothing readable in them. Private use
// characters (E000 to F8FF) stay in the text but do not make a word readable on their own.
std::vector<std::string> readable_words(const std::vector<std::string>& words) {
    std::vector<std::string> kept;
    for (const std::string& word : words) {
        std::string text;
        bool readable = false, unread = false;
        for (size_t i = 0; i < word.size();) {
            const unsigned char lead = static_cast<unsigned char>(word[i]);
            const size_t length = utf8_length(word, i);
            unsigned code = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(word[i + k]) & 0x3F);
            const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
            if (control) {
                // A control code before the first readable character is ignored, and one at the
                // end is never written, as no character follows it. Several in a row between
                // characters give a single UNREAD.
                unread = !text.empty();
            } else {
                // A control code between readable characters stands for a
                // letter of the word read by its code (a ligature of a
                // bitmap font).
                if (unread) text += UNREAD;
                unread = false;
                text += word.substr(i, length);
            }
            readable = readable || (!control && !(code >= 0xE000 && code < 0xF900));
            i += length;
        }
        if (readable) kept.push_back(text);
    }
    return kept;
}

// Collects the characters set in the four picture fonts named below, with a space after each text
// element. A fontspec line has to come before the text lines that use its id, since the lines are
// read once, in order.
std::string picture_piece_text(const std::string& xml) {
    // <fontspec id="2" size="15" family="WIBOPH+LCIRCLEW10" .../>, then
    // <text top=".." left=".." width=".." height=".." font="2"><b>~</b></text>.
    const auto attribute = [](const std::string& tag, const std::string& name) {
        // The space before the name keeps "id" from matching the end of a longer attribute name.
        // The 3 skips that space, the equals sign and the opening quote.
        const size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos) return std::string();
        const size_t from = at + name.size() + 3;
        return tag.substr(from, tag.find('"', from) - from);
    };
    std::set<std::string> picture_fonts;
    std::string text;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<fontspec ") != std::string::npos) {
            std::string family = attribute(line, "family");
            // Without a plus sign, find gives npos, and npos + 1 wraps to 0, so the whole name is
            // kept.
            family = family.substr(family.find('+') + 1);  // the subset's tag
            for (const char* font : {"LINE10", "LINEW10", "LCIRCLE10", "LCIRCLEW10"})
                if (family == font) picture_fonts.insert(attribute(line, "id"));
        } else if (line.rfind("<text ", 0) == 0 && picture_fonts.count(attribute(line, "font"))) {
            // The characters between the tags, entities decoded.
            std::string inner = line.substr(line.find('>') + 1);
            inner = inner.substr(0, inner.rfind("</text>"));
            bool in_tag = false;
            for (size_t i = 0; i < inner.size(); ++i) {
                if (inner[i] == '<' || inner[i] == '>') {
                    in_tag = inner[i] == '<';
                } else if (!in_tag && inner[i] == '&') {
                    const size_t end = inner.find(';', i);
                    const std::string entity = inner.substr(i + 1, end - i - 1);
                    // Anything but these four entities, &amp; included, becomes an ampersand.
                    text += entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "quot" ? "\"" : entity == "apos" ? "'" : "&";
                    // An entity without its semicolon ends the reading of this element.
                    i = end == std::string::npos ? inner.size() : end;
                } else if (!in_tag) {
                    text += inner[i];
                }
            }
            text += ' ';
        }
    }
    return text;
}

// Removes one occurrence for each entry of `drop`, the earliest first, and keeps the order of the
// rest: a b a without a gives b a.
std::vector<std::string> without_words(const std::vector<std::string>& words, const std::vector<std::string>& drop) {
    std::map<std::string, long> dropping;
    for (const auto& w : drop) ++dropping[w];
    std::vector<std::string> kept;
    for (const auto& w : words)
        if (dropping[w] > 0)
            --dropping[w];
        else
            kept.push_back(w);
    return kept;
}

std::vector<std::string> hyphens_joined(const std::vector<std::string>& words) {
    std::vector<std::string> joined;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // A loop, since a joined word may itself end in a hyphen: "in-", "ter-", "nal" become
        // "internal". A dash after a digit or another dash is left alone, and so is a hyphen on
        // the last word, which has nothing to join.
        while (word.size() > 1 && word.back() == '-' && std::isalpha(static_cast<unsigned char>(word[word.size() - 2])) &&
               i + 1 < words.size())
            word = word.substr(0, word.size() - 1) + words[++i];
        joined.push_back(word);
    }
    return joined;
}

// The words both lists hold, each as often as in the list with fewer of it, in the order of `a`.
std::vector<std::string> common_words(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::map<std::string, long> in_b;
    for (const auto& w : b) ++in_b[w];
    std::vector<std::string> common;
    for (const auto& w : a)
        if (in_b[w] > 0) --in_b[w], common.push_back(w);
    return common;
}

namespace {

size_t character_count(const std::string& word) {
    size_t count = 0;
    for (size_t i = 0; i < word.size(); i += utf8_length(word, i)) ++count;
    return count;
}

std::vector<std::string> characters_of(const std::string& word) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < word.size(); i += utf8_length(word, i)) characters.push_back(word.substr(i, utf8_length(word, i)));
    return characters;
}

// A word of one character, or of no letter (dots, dashes, arrow pieces).
bool loose_piece(const std::string& word) {
    const std::u32string codes = decoded(word);
    // Codes from 0xC0 to 0x1FFF count as letters, which takes in accented Latin and Greek; digits
    // do not, so "12" is a loose piece. Codes above ASCII are passed to isalpha as 0 because its
    // argument has to fit an unsigned char.
    bool letter = false;
    for (char32_t code : codes)
        letter = letter || std::isalpha(static_cast<int>(code < 0x80 ? code : 0)) || (code >= 0xC0 && code < 0x2000);
    const size_t characters = codes.size();
    return characters == 1 || !letter;
}

// words[from .. from + count) as one word, when every boundary between
// them has a loose piece on one side; empty otherwise.
std::string joined(const std::vector<std::string>& words, size_t from, size_t count) {
    std::string word = words[from];
    // "f" and "(x" join to "f(x", as "f" is a single character; "foo" and "bar" do not, so two
    // ordinary words are never run together.
    for (size_t k = from + 1; k < from + count; ++k) {
        if (!loose_piece(words[k - 1]) && !loose_piece(words[k])) return {};
        word += words[k];
    }
    return word;
}

// Bounds the work: at most three joined strings, of 2, 3 and 4 words, start at each word.
constexpr size_t MOST_PIECES = 4;

}  // namespace

namespace {

// How many of `theirs` (with repeats) ours hold, as words_share counts
// them.
size_t words_found(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    std::map<std::string, long> have, ours_joined;
    for (const auto& w : ours) ++have[w];
    for (size_t from = 0; from < ours.size(); ++from)
        for (size_t count = 2; count <= MOST_PIECES && from + count <= ours.size(); ++count)
            if (const std::string w = joined(ours, from, count); !w.empty()) ++ours_joined[w];
    std::vector<bool> found(theirs.size(), false);
    // Tries the word alone, then runs of neighbours that contain it, the longest first, then joins
    // of ours. For i = 5 and a run of 4, `from` goes from 2 to 5; near the start it begins at 0,
    // as the unsigned subtraction would wrap.
    for (size_t i = 0; i < theirs.size(); ++i) {
        if (found[i]) continue;
        if (take(have, theirs[i])) {
            found[i] = true;
            continue;
        }
        // Their word with its neighbours, as one of ours.
        for (size_t count = MOST_PIECES; count >= 2 && !found[i]; --count)
            for (size_t from = i + 1 >= count ? i + 1 - count : 0; from <= i && from + count <= theirs.size(); ++from)
                if (const std::string w = joined(theirs, from, count); !w.empty() && take(have, w)) {
                    // One word of ours accounts for the whole run, so later members are skipped
                    // when the outer loop gets to them.
                    for (size_t k = from; k < from + count; ++k) found[k] = true;
                    break;
                }
        // Their word as some of ours joined.
        if (!found[i] && take(ours_joined, theirs[i])) found[i] = true;
    }
    // A character that pdftotext set apart from its word (a superscript on
    // a line of its own, its box overlapping the line's too little; a
    // letter of turned text grouped with another), and the word without
    // it: one of ours with it.
    for (size_t i = 0; i < theirs.size(); ++i)
        for (size_t k = 0; k < theirs.size() && !found[i]; ++k)
            if (k != i && !found[k] && character_count(theirs[k]) == 1 && take(have, theirs[i] + theirs[k]))
                found[i] = found[k] = true;
    return static_cast<size_t>(std::count(found.begin(), found.end(), true));
}

}  // namespace

double words_share(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    // Nothing to find counts as everything found, which also avoids dividing by zero.
    if (theirs.empty()) return 1;
    return static_cast<double>(words_found(ours, theirs)) / static_cast<double>(theirs.size());
}

ReferenceWords common_words(const ReferenceWords& a, const ReferenceWords& b) {
    // Each kind is compared only with its own kind. The four lists must stand in the order of the
    // struct's members.
    return {common_words(a.whole, b.whole), common_words(a.cut, b.cut), common_words(a.pieces, b.pieces),
            common_words(a.accents, b.accents)};
}

namespace {

std::string encoded(const std::u32string& codes) {
    std::string text;
    for (char32_t c : codes) {
        // One, two or three bytes by the size of the code: 0xE9 becomes C3 A9, and 0x2217 becomes
        // E2 88 97.
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

bool combining(char32_t c) { return (c >= 0x300 && c < 0x370) || (c >= 0x20D0 && c < 0x2100); }

// The letter a precomposed letter is made of, its marks added to `marks`.
char32_t bare_letter(char32_t c, std::map<char32_t, long>* marks) {
    // A search through SVGWrite_Composed for a pair that gives c. A letter that is not composed
    // costs all 8639 x 112 trials, nearly a million, so accents_apart calls this only for letters
    // with a combining mark after them.
    for (char32_t base = 0x41; base < 0x2200; ++base)
        for (char32_t mark = 0x300; mark < 0x370; ++mark)
            if (SVGWrite_Composed(base, mark) == c) {
                ++(*marks)[mark];
                // The base may itself be composed, so it is taken apart again until a plain letter
                // is left.
                return bare_letter(base, marks);
            }
    return c;
}

// Our words as pdftotext would read their letters with more than one
// accent: the bare letters, the marks pooled.
std::vector<std::string> accents_apart(const std::vector<std::string>& ours, std::map<char32_t, long>* marks) {
    std::vector<std::string> read;
    for (const std::string& word : ours) {
        const std::u32string codes = decoded(word);
        if (std::none_of(codes.begin(), codes.end(), combining)) {
            read.push_back(word);
            continue;
        }
        std::u32string bare;
        for (size_t i = 0; i < codes.size(); ++i) {
            // [i, end) is a letter with the combining marks that follow it.
            size_t end = i + 1;
            while (end < codes.size() && combining(codes[end])) ++end;
            std::map<char32_t, long> own;
            const char32_t letter = end > i + 1 ? bare_letter(codes[i], &own) : codes[i];
            for (size_t k = i + 1; k < end; ++k) ++own[codes[k]];
            long count = 0;
            for (const auto& [mark, n] : own) count += n;
            // Counts the marks inside the letter as well as those after it. An e with 0x301 has
            // one and stays as written; 0xEA with 0x301 has two once 0xEA is split into e and
            // 0x302, so a bare e is kept and both marks go to the pool.
            if (count < 2) {
                bare += codes.substr(i, end - i);
            } else {
                bare += letter;
                for (const auto& [mark, n] : own) (*marks)[mark] += n;
            }
            i = end - 1;
        }
        read.push_back(encoded(bare));
    }
    return read;
}

}  // namespace

bool accents_only(const std::string& word) {
    const std::u32string codes = decoded(word);
    // all_of is true for an empty range, so the empty word is ruled out first.
    return !codes.empty() &&
           std::all_of(codes.begin(), codes.end(), [](char32_t c) { return SVGWrite_CombiningMark(c) != 0; });
}

double words_share(const std::vector<std::string>& ours_as_written, const ReferenceWords& theirs) {
    // All four kinds weigh the same: each entry, whether a word, a cut piece, a drawing piece or
    // an accent group, is one unit of the total.
    const size_t total = theirs.whole.size() + theirs.cut.size() + theirs.pieces.size() + theirs.accents.size();
    if (total == 0) return 1;
    std::map<char32_t, long> marks;
    const std::vector<std::string> ours = accents_apart(ours_as_written, &marks);
    size_t found = words_found(ours, theirs.whole);
    for (const std::string& accents : theirs.accents) {
        // Spends marks from a copy and keeps it only if every accent of the group was there, so a
        // group that fails takes nothing from the pool.
        std::map<char32_t, long> left = marks;
        bool all = true;
        for (char32_t c : decoded(accents)) all = all && left[SVGWrite_CombiningMark(c)]-- > 0;
        if (all) marks = std::move(left), ++found;
    }
    // Drawing characters are pooled from all our words, so a piece is found whatever words its
    // characters stand in. As with the accents, it needs all of them, repeats included.
    std::map<std::string, long> piece_characters;
    for (const std::string& word : ours)
        for (const std::string& c : characters_of(word))
            if (drawn_piece(c)) ++piece_characters[c];
    for (const std::string& piece : theirs.pieces) {
        const auto needed = characters_of(piece);
        std::map<std::string, long> left = piece_characters;
        bool all = true;
        for (const std::string& c : needed) all = all && left[c]-- > 0;
        if (all) piece_characters = std::move(left), ++found;
    }
    // A cut piece is found inside any longer word, as "tion" in "section". Each of our words
    // serves one cut piece at most, the first free one being taken.
    std::vector<bool> taken(ours.size(), false);
    for (const std::string& piece : theirs.cut)
        for (size_t i = 0; i < ours.size(); ++i)
            if (!taken[i] && ours[i].find(piece) != std::string::npos) {
                taken[i] = true;
                ++found;
                break;
            }
    return static_cast<double>(found) / static_cast<double>(total);
}

// The whole file, byte for byte; one that cannot be opened gives an empty string, the same as an
// empty file.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace corpus
