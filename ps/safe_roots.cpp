/*
 * Turns configuration variables into a flat list of absolute folder paths. Each variable passes
 * through three steps: expand replaces references, open_braces multiplies the text into one string
 * per alternative, and roots_of cuts those strings at the separators. Cutting first would split at
 * commas that belong to a brace group. No state is kept between calls.
 */
#include "ps/safe_roots.h"

#include <cctype>
#include <initializer_list>

namespace {

std::string expand(const std::string& text, PSVariableLookup lookup, int depth) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        size_t start = i + 1, end = start;
        const bool braced = start < text.size() && text[start] == '{';
        if (braced) {
            end = text.find('}', start);
            // An unclosed "${" drops the rest of the text; what was built so far is still
            // returned.
            if (end == std::string::npos) break;
            ++start;
        } else {
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        }
        const std::string name = text.substr(start, end - start);
        // From depth 8 on a name expands to nothing, which ends a variable that refers to itself.
        const char* value = depth < 8 && !name.empty() ? lookup(name.c_str()) : nullptr;
        if (value) out += expand(value, lookup, depth + 1);
        // The loop's ++i follows: for "$AB/x" end is 3, so i becomes 2 and the slash is read next.
        i = braced ? end : end - 1;
    }
    return out;
}

// "a{b,c}d" becomes "abd" and "acd"; the separators ',' ';' ':' outside
// braces divide the list.
void open_braces(const std::string& text, std::vector<std::string>* out) {
    size_t open = std::string::npos;
    int level = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && level++ == 0) open = i;
        if (text[i] == '}' && level > 0 && --level == 0) {
            // Only the first outermost group is opened here, recursion does the rest: "a{b,{c,d}}"
            // gives "ab" and "a{c,d}", then "ac" and "ad".
            const std::string head = text.substr(0, open), tail = text.substr(i + 1);
            const std::string inner = text.substr(open + 1, i - open - 1);
            size_t from = 0;
            int inner_level = 0;
            for (size_t k = 0; k <= inner.size(); ++k) {
                if (k < inner.size() && inner[k] == '{') ++inner_level;
                if (k < inner.size() && inner[k] == '}') --inner_level;
                if (k == inner.size() || (inner[k] == ',' && inner_level == 0)) {
                    open_braces(head + inner.substr(from, k - from) + tail, out);
                    from = k + 1;
                }
            }
            return;
        }
    }
    out->push_back(text);
}

std::vector<std::string> roots_of(std::initializer_list<const char*> variables, PSVariableLookup lookup) {
    std::vector<std::string> roots;
    for (const char* variable : variables) {
        std::vector<std::string> paths;
        open_braces(expand(std::string("$") + variable, lookup, 0), &paths);
        for (const std::string& list : paths) {
            size_t from = 0;
            for (size_t k = 0; k <= list.size(); ++k) {
                if (k < list.size() && list[k] != ',' && list[k] != ';' && list[k] != ':') continue;
                // "!!/t//" ends as "/t", while a lone "/" keeps its slash.
                std::string root = list.substr(from, k - from);
                from = k + 1;
                while (root.rfind("!!", 0) == 0) root.erase(0, 2);
                while (root.size() > 1 && root.back() == '/') root.pop_back();
                if (!root.empty() && root[0] == '/') roots.push_back(root);
            }
        }
    }
    return roots;
}

}  // namespace

// A folder named by two of the variables is listed twice.
std::vector<std::string> PS_TeXTreeRoots(PSVariableLookup lookup) { return roots_of({"TEXMF", "TEXMFVAR", "TEXMFSYSVAR"}, lookup); }

std::vector<std::string> PS_TeXVarRoots(PSVariableLookup lookup) { return roots_of({"TEXMFVAR"}, lookup); }
