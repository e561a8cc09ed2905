// Reading and comparing what the differential prelude prints.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellix::differential {

struct Value {
    std::string type;                 // "integertype", "arraytype", ...
    std::string text;                 // the printed text after the type
    std::optional<double> number;     // for reals
    std::vector<Value> children;      // array elements, or key, value, key, value...
};

struct CaseResult {
    std::string outcome;              // "ok" or "error /name"
    std::vector<Value> values;        // ok: the values left, bottom first
    int count = 0;                    // the N of the header
};

struct ParsedOutput {
    std::map<std::string, CaseResult> cases;
    std::vector<std::string> order;   // case names as they came
    std::vector<std::string> problems;  // lines that did not parse
};

ParsedOutput parse_output(const std::string& text);

// Canonical one-line text of a value (dictionaries sorted by key).
std::string canonical(const Value& value);

// Equal, with reals compared to a relative 1e-6 and dictionaries in any order.
bool same(const CaseResult& a, const CaseResult& b);

std::string describe(const CaseResult& result);

}  // namespace pellix::differential
