/*
 * Rebuilds SVG markup from its raw text instead of cutting pieces out of it. A reader goes through
 * the text once, taking turns between text and tags, and appends to a new string what the element
 * and attribute checks accept. Values and text are decoded before they are checked and escaped
 * again when written, so the checks judge what a viewer would see. One stack holds the elements
 * left out and another those written, which keeps the output balanced, apart from groups that may
 * cross from one special to the next and are counted for the caller.
 */
#include "writers/svg_markup_filter.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "writers/link_targets.h"
#include "writers/pdfwrite_output.h"

namespace {

// Names are compared exactly and with case, so "clippath" is not "clipPath". What is missing here,
// such as script, style or animate, is left out; adding a name lets it through for svg specials
// and svgmark alike.
const char* const ALLOWED_ELEMENTS[] = {
    "a", "circle", "clipPath", "defs", "desc", "ellipse", "feBlend", "feColorMatrix", "feComponentTransfer",
    "feComposite", "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feFlood",
    "feFuncA", "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feMerge", "feMergeNode", "feMorphology",
    "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile", "feTurbulence", "filter", "g",
    "image", "line", "linearGradient", "marker", "mask", "path", "pattern", "polygon", "polyline", "radialGradient",
    "rect", "stop", "svg", "switch", "symbol", "text", "textPath", "title", "tspan", "use",
};

// Looks at the part after the last colon and ignores case, so "href", "xlink:href" and
// "XLINK:HREF" are all links whatever prefix they use.
bool link_attribute(const std::string& name) {
    const size_t colon = name.rfind(':');
    return strcasecmp(name.c_str() + (colon == std::string::npos ? 0 : colon + 1), "href") == 0;
}

// Zero and codes above 0x10FFFF become the replacement character U+FFFD. For example 0xE9 takes
// the two-byte branch and gives the bytes C3 A9.
void append_utf8(std::string* out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | code >> 6);
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | code >> 12);
        *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | code >> 18);
        *out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text a reader sees: character references and XML's five entities
// decoded; an '&' that starts neither is an ampersand.
std::string decode(const std::string& text) {
    static const struct {
        const char* name;
        char c;
    } entities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    // One pass, so decoded text is not decoded again: "&amp;lt;" gives "&lt;" and not "<".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semicolon = text.find(';', i);
        bool done = false;
        if (semicolon != std::string::npos && i + 1 < text.size() && text[i + 1] == '#') {
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            // The '#', and the 'x' where there is one, stand before the semicolon, so the length
            // cannot go below zero. "&#x41;" gives the digits "41" and so 'A'; "&#x;" gives none
            // and keeps its ampersand.
            const std::string digits = text.substr(i + (hex ? 3 : 2), semicolon - i - (hex ? 3 : 2));
            // Eight digits at most keep strtoul within 32 bits, even for hexadecimal. A longer
            // reference is not decoded and its '&' is taken as a plain character.
            if (!digits.empty() && digits.size() <= 8 &&
                std::all_of(digits.begin(), digits.end(), [hex](char c) {
                    return hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
                })) {
                append_utf8(&out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
                i = semicolon;
                done = true;
            }
        }
        for (const auto& e : entities) {
            if (done) break;
            // For an '&' at the very end i + 1 equals the size, which compare accepts as an empty
            // rest.
            if (text.compare(i + 1, std::strlen(e.name), e.name) == 0) {
                out += e.c;
                // Leaves i on the entity's semicolon; the loop's own step then moves past it.
                i += std::strlen(e.name);
                done = true;
            }
        }
        if (!done) out += '&';
    }
    return out;
}

// Two slashes (browsers read a backslash as one) begin a reference to
// another host: "//host/x".
bool network_path(const std::string& target) {
    return target.size() >= 2 && (target[0] == '/' || target[0] == '\\') && (target[1] == '/' || target[1] == '\\');
}

// A reference the page may keep: to a named element of it, or to a file
// beside it; with navigation, a web or mail address too (a link the
// reader clicks, never one a viewer fetches by itself).
bool reference_allowed(std::string target, bool navigation) {
    // A target of blanks alone is erased whole, since find_first_not_of then returns npos.
    target.erase(0, target.find_first_not_of(" \t\r\n"));
    switch (PDFWrite_ClassifyLink(target)) {
    case LinkTarget::Named: return true;
    // A target classed as relative can still begin with two slashes and so name a host, hence the
    // second check.
    case LinkTarget::Relative: return !network_path(target);
    case LinkTarget::Web: return navigation;
    case LinkTarget::Refused: return false;
    }
    return false;
}

// A value whose CSS a viewer would make fetch something: a url() to
// anything but a named element or a file beside the page, or CSS escapes
// that could spell one.
bool fetches(const std::string& value) {
    // The search runs on a lower-case copy, but the target is cut from the original so that its
    // case is kept. Both have the same length, so positions in one hold for the other.
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find('\\') != std::string::npos && lower.find('(') != std::string::npos) return true;
    // Looks at each url( in the value, as one value may hold several. "URL( 'a.png' )" is cut to
    // a.png before it is judged; without a closing parenthesis the rest of the value is the
    // target.
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        const size_t close = lower.find(')', at + 4);
        std::string target = value.substr(at + 4, close == std::string::npos ? std::string::npos : close - at - 4);
        target.erase(0, target.find_first_not_of(" \t\r\n\"'"));
        // If nothing but blanks and quotes was there, npos + 1 wraps to 0 and the call clears the
        // string.
        target.erase(target.find_last_not_of(" \t\r\n\"'") + 1);
        if (!reference_allowed(target, false)) return true;
    }
    return false;
}

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
bool name_char(char c) {
    return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Reads the text once; at_ is the next byte not yet read. An object serves for one run, and the
// raw string is held by reference, so it must outlive the reader.
class Reader {
public:
    Reader(const std::string& raw, std::string* out, SVGMarkupGroups* groups)
        : raw_(raw), out_(out), groups_(groups) {}

    bool run(std::string* why) {
        while (at_ < raw_.size()) {
            const size_t lt = raw_.find('<', at_);
            text(raw_.substr(at_, lt == std::string::npos ? std::string::npos : lt - at_));
            if (lt == std::string::npos) break;
            at_ = lt;
            if (!tag(why)) return false;
        }
        // Only groups may stay open at the end: "<g><g>" is accepted with opened at 2, "<text>"
        // fails. An element being skipped may lack its end tag, since nothing of it was written.
        for (const std::string& element : open_)
            if (element != "g") return fail(why, "an element left open");
        groups_->opened = static_cast<int>(open_.size());
        return true;
    }

private:
    void text(const std::string& t) {
        if (skipping_.empty()) *out_ += SVGWrite_Markup(decode(t));
    }

    // Returns an empty string and leaves at_ in place when no name begins here. That is how
    // declarations, CDATA and processing instructions are turned down: the character after their
    // '<' starts no name.
    std::string name() {
        const size_t from = at_;
        if (at_ < raw_.size() && name_start(raw_[at_]))
            while (at_ < raw_.size() && name_char(raw_[at_])) ++at_;
        return raw_.substr(from, at_ - from);
    }

    void blanks() {
        while (at_ < raw_.size() && std::isspace(static_cast<unsigned char>(raw_[at_]))) ++at_;
    }

    bool fail(std::string* why, const char* what) {
        *why = what;
        return false;
    }

    // Called with at_ on a '<'. On success at_ is just past the tag or comment, so run can go on
    // from there; on failure the whole markup is given up.
    bool tag(std::string* why) {
        if (raw_.compare(at_, 4, "<!--") == 0) {
            const size_t end = raw_.find("-->", at_ + 4);
            if (end == std::string::npos) return fail(why, "unterminated comment");
            at_ = end + 3;
            return true;
        }
        ++at_;
        const bool closing = at_ < raw_.size() && raw_[at_] == '/';
        if (closing) ++at_;
        const std::string element = name();
        if (element.empty()) return fail(why, "not an element");
        if (closing) {
            blanks();
            if (at_ >= raw_.size() || raw_[at_] != '>') return fail(why, "unterminated end tag");
            ++at_;
            if (!skipping_.empty()) {
                // Only the end tag of the innermost skipped element ends skipping by one level.
                // Any other is ignored, so crossed tags lead to more being left out, not less.
                if (skipping_.back() == element) skipping_.pop_back();
            } else if (SVGMarkup_ElementAllowed(element)) {
                if (!open_.empty() && open_.back() != element) return fail(why, "an end tag that does not match");
                // Only a group may end that an earlier special began.
                if (open_.empty() && element != "g") return fail(why, "an end tag of an element not begun");
                // With nothing of this text open, the group must come from an earlier special.
                // "</g><g>" therefore counts one closed and one opened, and the caller compares
                // closed with the groups it has.
                if (open_.empty())
                    ++groups_->closed;
                else
                    open_.pop_back();
                *out_ += "</" + element + ">";
            }
            return true;
        }
        // Attributes are read even for an element that will be left out, since the end of the tag
        // has to be found and a '>' inside a quoted value does not end it.
        std::string attributes;
        for (;;) {
            blanks();
            if (at_ >= raw_.size()) return fail(why, "tag left open");
            if (raw_[at_] == '>' || raw_.compare(at_, 2, "/>") == 0) break;
            const std::string attribute = name();
            if (attribute.empty()) return fail(why, "not an attribute");
            blanks();
            if (at_ >= raw_.size() || raw_[at_] != '=') return fail(why, "attribute without a value");
            ++at_;
            blanks();
            if (at_ >= raw_.size() || (raw_[at_] != '"' && raw_[at_] != '\'')) return fail(why, "unquoted value");
            // The value runs to the same kind of quote that began it, so the other kind may stand
            // inside. It is written in double quotes either way, after escaping.
            const size_t end = raw_.find(raw_[at_], at_ + 1);
            if (end == std::string::npos) return fail(why, "unterminated value");
            const std::string value = decode(raw_.substr(at_ + 1, end - at_ - 1));
            at_ = end + 1;
            if (SVGMarkup_AttributeAllowed(element, attribute, value))
                attributes += " " + attribute + "=\"" + SVGWrite_Markup(value) + "\"";
        }
        const bool empty = raw_[at_] == '/';
        at_ += empty ? 2 : 1;
        // Inside a skipped element allowed ones are pushed as well, so that their end tags find
        // their match: for "<script><g></g></script>" the stack grows to two and returns to none,
        // with nothing written.
        if (!skipping_.empty() || !SVGMarkup_ElementAllowed(element)) {
            if (!empty) skipping_.push_back(element);
            return true;
        }
        *out_ += "<" + element + attributes + (empty ? "/>" : ">");
        if (!empty) open_.push_back(element);
        return true;
    }

    const std::string& raw_;
    std::string* out_;
    size_t at_ = 0;
    SVGMarkupGroups* groups_;
    // Elements left out, with what they hold, up to their end tags.
    std::vector<std::string> skipping_;
    // Elements written and not yet ended.
    std::vector<std::string> open_;
};

}  // namespace

bool SVGMarkup_ElementAllowed(const std::string& name) {
    return std::any_of(std::begin(ALLOWED_ELEMENTS), std::end(ALLOWED_ELEMENTS),
                       [&name](const char* allowed) { return name == allowed; });
}

// The value must already be decoded, as the tests look at its plain characters. Names are compared
// without case, so "onClick" and "ONCLICK" are refused alike.
bool SVGMarkup_AttributeAllowed(const std::string& element, const std::string& name, const std::string& value) {
    if (name.empty() || strncasecmp(name.c_str(), "on", 2) == 0 || strncasecmp(name.c_str(), "xmlns", 5) == 0 ||
        strncasecmp(name.c_str(), "xml:base", 8) == 0)
        return false;
    // A prefix does not hide an event attribute: what follows the first colon is tested for "on"
    // too.
    const size_t colon = name.find(':');
    if (colon != std::string::npos && strncasecmp(name.c_str() + colon + 1, "on", 2) == 0) return false;
    if (!link_attribute(name)) return !fetches(value);
    if (element == "use") {
        std::string target = value;
        target.erase(0, target.find_first_not_of(" \t\r\n"));
        return PDFWrite_ClassifyLink(target) == LinkTarget::Named;
    }
    // Only "a" may point to a web or mail address. For other elements, such as image, the viewer
    // would load the target without a click.
    return reference_allowed(value, element == "a");
}

// On failure clean may hold the part written before the fault and groups what was counted so far,
// so the result has to be looked at first. why must not be null.
bool SVGMarkup_Filter(const std::string& raw, std::string* clean, std::string* why, SVGMarkupGroups* groups) {
    clean->clear();
    SVGMarkupGroups counted;
    const bool read = Reader(raw, clean, &counted).run(why);
    if (groups) *groups = counted;
    return read;
}
