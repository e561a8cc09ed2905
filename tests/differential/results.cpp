/*
 * Parses the printed output of a run into named cases, then compares or prints them. parse_output
 * reads header lines and, after an "ok" header, has parse_value read as many values as the header
 * counts. Both advance one shared Reader, so each must stop just past what it has consumed.
 * parse_value recurses for containers, and same and canonical walk the resulting tree the same
 * way.
 */
#include "results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace pellix::differential {
namespace {

// A line of nothing but blanks comes back empty; stripping \r lets CRLF output parse like LF
// output.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Lines are trimmed on entry, so an indented closing mark still equals "]" or ">>" exactly. peek
// and take do not check bounds: call done() first.
class Reader {
public:
    explicit Reader(const std::string& text) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines_.push_back(trim(line));
    }
    bool done() const { return next_ >= lines_.size(); }
    const std::string& peek() const { return lines_[next_]; }
    std::string take() { return lines_[next_++]; }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// Reads one value and, for containers, everything up to its closing line. On false, problem holds
// the reason, and the lines already taken stay taken.
bool parse_value(Reader& in, Value& out, std::string& problem) {
    if (in.done()) {
        problem = "output ended inside a value";
        return false;
    }
    std::string line = in.take();
    // "integertype 5" splits into type "integertype" and text "5"; a line with no space is all
    // type, with empty text.
    auto space = line.find(' ');
    out.type = line.substr(0, space);
    out.text = space == std::string::npos ? "" : line.substr(space + 1);

    // A nested container takes its own closing line inside the recursive call, so a closing mark
    // seen by this loop belongs to this container.
    auto children_until = [&](const std::string& close) {
        while (!in.done() && in.peek() != close) {
            Value child;
            if (!parse_value(in, child, problem))
                return false;
            out.children.push_back(std::move(child));
        }
        if (in.done()) {
            problem = "missing " + close;
            return false;
        }
        in.take();
        return true;
    };

    // The comma expression stores the problem and yields false as the result.
    if (out.type == "arraytype" || out.type == "packedarraytype")
        return ends_with(line, "[") ? children_until("]") : (problem = "bad array: " + line, false);
    if (out.type == "dicttype")
        return ends_with(line, "<<") ? children_until(">>") : (problem = "bad dict: " + line, false);
    if (out.type == "stringtype") {
        if (!ends_with(line, "(")) {
            problem = "bad string: " + line;
            return false;
        }
        // Joining the lines with single spaces makes the wrapping irrelevant: "48 65" then "6c"
        // gives the same text as "48 65 6c" on one line.
        std::string bytes;
        while (!in.done() && in.peek() != ")")
            bytes += in.take() + " ";
        if (in.done()) {
            problem = "missing )";
            return false;
        }
        in.take();
        out.text += " " + trim(bytes);
        return true;
    }
    if (out.type == "realtype") {
        char* end = nullptr;
        double d = std::strtod(out.text.c_str(), &end);
        // Text that does not start with a number leaves number unset, and same_value then falls
        // back to comparing the text.
        if (end != out.text.c_str())
            out.number = d;
    }
    return true;
}

bool same_value(const Value& a, const Value& b);

bool same_children(const Value& a, const Value& b) {
    if (a.children.size() != b.children.size())
        return false;
    if (a.type != "dicttype") {
        for (std::size_t i = 0; i < a.children.size(); ++i)
            if (!same_value(a.children[i], b.children[i]))
                return false;
        return true;
    }
    // Dictionaries: pair each key of a with the equal key of b.
    for (std::size_t i = 0; i + 1 < a.children.size(); i += 2) {
        // The order of b's entries does not matter; key and value must both match within the same
        // pair.
        bool found = false;
        for (std::size_t j = 0; j + 1 < b.children.size() && !found; j += 2)
            found = same_value(a.children[i], b.children[j]) &&
                    same_value(a.children[i + 1], b.children[j + 1]);
        if (!found)
            return false;
    }
    return true;
}

bool same_value(const Value& a, const Value& b) {
    if (a.type != b.type)
        return false;
    // When both numbers are set they decide alone, so "1.0" and "1" are equal although their texts
    // differ.
    if (a.number && b.number) {
        double x = *a.number, y = *b.number;
        // The tolerance follows the larger magnitude: 1000 and 1000.0005 match (limit 0.001), 1000
        // and 1000.002 do not. The absolute test is for values near zero: 0 and 1e-13 fail the
        // relative limit of 1e-19 but differ by less than 1e-12.
        double scale = std::max({std::fabs(x), std::fabs(y), 1e-30});
        return std::fabs(x - y) <= 1e-6 * scale || std::fabs(x - y) < 1e-12;
    }
    return a.text == b.text && same_children(a, b);
}

}  // namespace

ParsedOutput parse_output(const std::string& text) {
    ParsedOutput out;
    Reader in(text);
    while (!in.done()) {
        std::string line = in.take();
        if (line.empty())
            continue;
        // "name: ok N" or "name: error /errorname N"
        auto colon = line.find(": ");
        // The count follows the last space because an error outcome has a space of its own. In
        // "add: ok 2" colon is 3 and last_space is 7, so the outcome is the 2 characters from
        // index 5. "add: ok" has no space after the outcome and is reported as a problem.
        auto last_space = line.rfind(' ');
        if (colon == std::string::npos || last_space <= colon + 1) {
            out.problems.push_back(line);
            continue;
        }
        std::string name = line.substr(0, colon);
        CaseResult result;
        result.outcome = line.substr(colon + 2, last_space - colon - 2);
        result.count = std::atoi(line.c_str() + last_space + 1);
        if (result.outcome == "ok") {
            for (int i = 0; i < result.count; ++i) {
                Value v;
                std::string problem;
                // After a failed value the case is still recorded with the values read so far, and
                // the outer loop takes the next unread line as a header.
                if (!parse_value(in, v, problem)) {
                    out.problems.push_back(name + ": " + problem);
                    break;
                }
                result.values.push_back(std::move(v));
            }
        } else if (result.outcome.rfind("error /", 0) != 0) {
            out.problems.push_back(line);
            continue;
        }
        // A name that comes twice is listed twice here, while the map keeps the later result.
        out.order.push_back(name);
        out.cases[name] = std::move(result);
    }
    return out;
}

// Children are rendered first, so nested dictionaries are already in sorted form when the entries
// around them are sorted. Keys 2 and 1 give "dicttype << integertype 1 integertype 5; integertype
// 2 integertype 7; >>".
std::string canonical(const Value& value) {
    std::string text = value.type;
    if (!value.text.empty())
        text += " " + value.text;
    if (value.type == "dicttype") {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i + 1 < value.children.size(); i += 2)
            entries.push_back(canonical(value.children[i]) + " " + canonical(value.children[i + 1]));
        std::sort(entries.begin(), entries.end());
        for (const auto& e : entries)
            text += " " + e + ";";
        return text + " >>";
    }
    // The type test gives an empty array its closing bracket too.
    if (!value.children.empty() || value.type == "arraytype" || value.type == "packedarraytype") {
        for (const auto& child : value.children)
            text += " " + canonical(child);
        text += " ]";
    }
    return text;
}

// The count is compared apart from the values because an error case stores a count but no values,
// and a case cut short by a parse problem has fewer values than its count.
bool same(const CaseResult& a, const CaseResult& b) {
    if (a.outcome != b.outcome || a.count != b.count || a.values.size() != b.values.size())
        return false;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (!same_value(a.values[i], b.values[i]))
            return false;
    return true;
}

// Two values left by a successful case read "ok 2 | integertype 1 | integertype 2".
std::string describe(const CaseResult& result) {
    std::string text = result.outcome + " " + std::to_string(result.count);
    for (const auto& v : result.values)
        text += " | " + canonical(v);
    return text;
}

}  // namespace pellix::differential
