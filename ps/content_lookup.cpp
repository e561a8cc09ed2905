#include "ps/content_lookup.h"

#include <cstring>

namespace {

// The installation's types whose files a page may need: fonts, their
// metrics, encodings and maps, and the TeX and dvips files headers and
// figures load. Each comes from the configuration, its path and make
// command included; none is a folder a request names.
constexpr const char* LOOKUP_TYPES[] = {"tfm",      "ofm",      "vf",  "ovf", "pk",  "type1", "afm",
                                        "truetype", "opentype", "enc", "map", "tex", "dvips"};

constexpr size_t NAME_LIMIT = 128;

bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > NAME_LIMIT || name[0] == '-' || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '+' || c == '-'))
            return false;
    return true;
}

}  // namespace

bool PS_ContentMayLookUp(const std::string& request) {
    if (request.empty() || request[0] != '<') return false;
    const size_t close = request.find('>');
    if (close == std::string::npos) return false;
    const std::string type = request.substr(1, close - 1);
    bool known = false;
    for (const char* fixed : LOOKUP_TYPES) known = known || type == fixed;
    return known && plain_name(request.substr(close + 1));
}
