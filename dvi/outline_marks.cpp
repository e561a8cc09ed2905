/*
 * Collects a document's outline entries by reading the pdfmark text in its PostScript specials,
 * without running any PostScript. The page walk hands over each special of page 0; the text is
 * split into tokens, and a small state machine pairs keys with values until /OUT pdfmark closes
 * the mark. The scanner only moves forward, so whoever takes a token must deal with it, and nested
 * values have to be skipped whole to keep keys and values in step.
 */
#include "dvi/outline_marks.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_special_args.h"

namespace {

// Longest title and destination kept; a PDF viewer shows far less.
constexpr size_t kMarkTextLimit = 1024;
// Marks read from one page: more is no outline anyone reads.
constexpr size_t kMarkLimit = 10000;

// One token of PostScript text as the scanner reads it, without running
// anything: a string (literal or hex), a literal name, or any other run
// of regular characters or a single delimiter.
struct MarkToken {
    enum Kind { End, String, Name, Other } kind = End;
    std::string text;
};

// strchr also matches the terminating NUL, so a NUL counts as a delimiter here too; next() doesn't
// meet one, since skip_blanks has already passed it.
bool ps_delimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }
bool ps_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// Holds a reference to the text, which must outlive the scanner. At the end of the text next()
// keeps returning End.
class MarkTokens {
public:
    explicit MarkTokens(const std::string& text) : text_(text) {}

    MarkToken next() {
        skip_blanks();
        MarkToken token;
        if (at_ >= text_.size()) return token;
        const char c = text_[at_];
        if (c == '(') {
            token.kind = MarkToken::String;
            // A single '<' opens a hex string, while "<<" opens a dictionary and is left to a
            // later branch.
            literal_string(&token.text);
        } else if (c == '<' && !starts("<<")) {
            token.kind = MarkToken::String;
            hex_string(&token.text);
        } else if (c == '/') {
            token.kind = MarkToken::Name;
            // The slash is dropped, so names compare as "OUT" or "Title".
            ++at_;
            token.text = regular_run();
        } else if (starts("<<") || starts(">>")) {
            token.kind = MarkToken::Other;
            token.text = text_.substr(at_, 2);
            at_ += 2;
        } else if (ps_delimiter(c)) {
            token.kind = MarkToken::Other;
            token.text = std::string(1, c);
            ++at_;
        } else {
            token.kind = MarkToken::Other;
            token.text = regular_run();
        }
        return token;
    }

private:
    bool starts(const char* s) const { return text_.compare(at_, std::strlen(s), s) == 0; }

    void skip_blanks() {
        while (at_ < text_.size()) {
            if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
            } else if (ps_blank(text_[at_])) {
                ++at_;
            } else {
                break;
            }
        }
    }

    std::string regular_run() {
        const size_t from = at_;
        while (at_ < text_.size() && !ps_blank(text_[at_]) && !ps_delimiter(text_[at_])) ++at_;
        return text_.substr(from, at_ - from);
    }

    void put(std::string* out, char c) {
        // Text over the limit is dropped but still scanned, so the next token starts after the
        // string's real end.
        if (out->size() < kMarkTextLimit) out->push_back(c);
    }

    // (...) with balanced parentheses and the backslash escapes: \n \r \t
    // \b \f \\ \( \), up to three octal digits, a line end after a
    // backslash joins the lines, any other escaped character stands for
    // itself.
    void literal_string(std::string* out) {
        ++at_;
        int depth = 1;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // Inner parentheses belong to the string: a ')' that leaves depth above 0 falls
            // through to the put below. "(a(b)c)" gives "a(b)c".
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            } else if (c == '\\' && at_ < text_.size()) {
                const char e = text_[at_++];
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // \101 gives 1 * 64 + 0 * 8 + 1 = 65, 'A'; \777 gives 511, of which the mask
                    // keeps 255.
                    for (int digits = 1; digits < 3 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                         ++digits)
                        value = value * 8 + (text_[at_++] - '0');
                    put(out, static_cast<char>(value & 0xFF));
                    continue;
                }
                if (e == '\r' || e == '\n') {
                    // CR LF is one line end, so both characters go.
                    if (e == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
                    continue;
                }
                const char* from = "nrtbf";
                const char* to = "\n\r\t\b\f";
                const char* known = std::strchr(from, e);
                // For an escaped NUL strchr finds the terminator of the list; the *known test
                // sends it to the plain case.
                put(out, known && *known ? to[known - from] : e);
                continue;
            }
            put(out, c);
        }
    }

    // <...>: pairs of hexadecimal digits, blanks between them ignored, an
    // odd last digit followed by 0.
    void hex_string(std::string* out) {
        ++at_;
        // -1 means no first digit is waiting. <48 6> gives the bytes 0x48 and 0x60.
        int high = -1;
        while (at_ < text_.size() && text_[at_] != '>') {
            const char c = text_[at_++];
            if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
            if (high < 0) {
                high = digit;
            } else {
                put(out, static_cast<char>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0) put(out, static_cast<char>(high * 16));
        if (at_ < text_.size()) ++at_;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Skips a nested array, procedure or dictionary whole; false when the text
// ends inside it.
bool skip_nested_value(MarkTokens& tokens, const std::string& open) {
    const std::string close = open == "[" ? "]" : open == "{" ? "}" : ">>";
    for (MarkToken t = tokens.next(); t.kind != MarkToken::End; t = tokens.next()) {
        if (t.kind != MarkToken::Other) continue;
        // Only the closer of this level ends it; each inner opener recurses with its own.
        if (t.text == close) return true;
        if ((t.text == "[" || t.text == "{" || t.text == "<<") && !skip_nested_value(tokens, t.text)) return false;
    }
    return false;
}

}  // namespace

bool DVI_Read_Outline_Mark(const std::string& special, DVI_OutlineMark* mark) {
    // A cheap filter before scanning; /OUT may still sit inside a string, so the token loop
    // decides.
    if (!Special_Starts_With_Nocase(special, "ps:") || special.find("/OUT") == std::string::npos) return false;
    MarkTokens tokens(special);
    // The pairs after the last '[': keys are literal names; a value may be
    // followed by the operator that makes it a name ("cvn").
    DVI_OutlineMark read;
    bool in_mark = false;
    std::string key;
    for (MarkToken t = tokens.next(); t.kind != MarkToken::End; t = tokens.next()) {
        // Only where a key is expected does '[' start a new mark, discarding what was read; after
        // a key it is an array value. The leading "ps:" is passed over because no mark is open
        // yet.
        if (t.kind == MarkToken::Other && t.text == "[" && key.empty()) {
            in_mark = true;
            read = DVI_OutlineMark{};
            continue;
        }
        if (!in_mark) continue;
        if (t.kind == MarkToken::Name && key.empty()) {
            if (t.text == "OUT") {
                const MarkToken op = tokens.next();
                // A mark without a destination is given up, and the scan goes on to a later '['.
                // The caller's mark is written only on success.
                if (op.kind == MarkToken::Other && op.text == "pdfmark" && !read.destination.empty()) {
                    *mark = std::move(read);
                    return true;
                }
                in_mark = false;
                continue;
            }
            key = t.text;
            continue;
        }
        if (key.empty()) {
            // In "/Dest (a) cvn" the string has already been taken as the value and the key
            // cleared, so the operator turns up where a key is due.
            if (t.kind == MarkToken::Other && t.text == "cvn") continue;
            in_mark = false;  // not a pair list this reader knows
            continue;
        }
        if (t.kind == MarkToken::Other && (t.text == "[" || t.text == "{" || t.text == "<<")) {
            if (!skip_nested_value(tokens, t.text)) return false;
        } else if (key == "Title" && t.kind == MarkToken::String) {
            read.title = t.text;
        } else if (key == "Dest" && (t.kind == MarkToken::String || t.kind == MarkToken::Name)) {
            read.destination = t.text;
        } else if (key == "Count" && t.kind == MarkToken::Other) {
            char* end = nullptr;
            const long value = std::strtol(t.text.c_str(), &end, 10);
            // The whole token must be a number: "3.5" stops strtol at the point and leaves the
            // count as it was.
            if (end && *end == '\0' && end != t.text.c_str())
                read.count = static_cast<int>(value < -1000000 ? -1000000 : value > 1000000 ? 1000000 : value);
        }
        // Cleared for unknown keys and unsuitable values as well, so one odd pair doesn't shift
        // the pairs after it.
        key.clear();
    }
    return false;
}

std::vector<DVI_OutlineMark> DVI_Outline_Marks(DVI_Document* document) {
    std::vector<DVI_OutlineMark> marks;
    DVI_Source source;
    int fd = -1;
    if (!document || !DVI_Open_Page_Source(document, 0, &source, &fd)) return marks;
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t, const std::string& text) {
        DVI_OutlineMark mark;
        // The limit is tested first, so once it is reached further specials aren't scanned.
        if (marks.size() < kMarkLimit && DVI_Read_Outline_Mark(text, &mark)) marks.push_back(std::move(mark));
    };
    std::string error;
    // A walk that fails midway is reported, and the marks found before it are still returned.
    if (!DVI_Walk_Page(&source, walk, &error)) DVI_Message("ERROR: " + error);
    // fd stays -1 unless opening the source set it.
    if (fd >= 0) close(fd);
    return marks;
}
