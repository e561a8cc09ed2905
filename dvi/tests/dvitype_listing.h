// What `dvitype -output-level=4` says a DVI file draws: every character
// with its font and position, and every rule, in page order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DvitypeChar {
    std::string font;
    uint32_t code;
    int32_t h, v;
    int page;  // 0-based
    int32_t end_h = 0;  // h after it (h itself for a put)
};

struct DvitypeRule {
    int32_t h, v, width, height;
};

struct DvitypeListing {
    std::vector<DvitypeChar> chars;
    std::vector<DvitypeRule> rules;
    std::vector<std::string> specials;
    bool ok = false;
};

DvitypeListing Run_Dvitype_Listing(const std::string& dvi);
