/*
 * Runs dvitype on a DVI file and turns its printed listing into characters, rules and specials.
 * The lines are read in order, with the current font, h, v and page carried from one to the next.
 * A character or rule is stored with the position before its own line moves it, so the moves are
 * applied last.
 */
#include "dvitype_listing.h"

#include <regex>

#include "peer_support.h"

DvitypeListing Run_Dvitype_Listing(const std::string& dvi)
{
    DvitypeListing listing;
    ProgramRun run = Run_Program({"dvitype", "-output-level=4", dvi});
    listing.ok = run.exit_code == 0;
    static const std::regex character(R"(^\d+: (?:setchar(\d+)|(?:set|put)[12] (\d+)))");
    static const std::regex rule(R"(^\d+: (set|put)rule height (-?\d+), width (-?\d+))");
    static const std::regex font(R"(current font is (\S+))");
    static const std::regex h_change(R"( h:=[-+0-9]*=(-?\d+))");
    static const std::regex v_change(R"( v:=[-+0-9]*=(-?\d+))");
    static const std::regex level(R"(^level \d+:\(h=(-?\d+),v=(-?\d+))");
    static const std::regex special(R"(^\d+: xxx '(.*)'\s*$)");
    std::string current_font;
    // The page starts at -1 because the first page heading raises it to 0.
    int32_t h = 0, v = 0;
    int page = -1;
    for (const std::string& line : Split_Lines(run.output)) {
        std::smatch m;
        if (line.find("beginning of page") != std::string::npos) {
            h = v = 0;
            ++page;
            continue;
        }
        if (std::regex_search(line, m, level)) {
            h = std::stoi(m[1]);
            v = std::stoi(m[2]);
            continue;
        }
        // Fonts are noted before characters, which are stored with the current one.
        if (std::regex_search(line, m, font))
            current_font = m[1];
        const bool is_character = std::regex_search(line, m, character);
        if (is_character)
            listing.chars.push_back(
                {current_font, static_cast<uint32_t>(std::stoul(m[1].matched ? m[1] : m[2])), h, v, page, h});
        if (std::regex_search(line, m, rule)) {
            int32_t height = std::stoi(m[2]), width = std::stoi(m[3]);
            listing.rules.push_back({h, v, width, height});
            if (m[1] == "set")
                h += width;
        }
        if (std::regex_match(line, m, special))
            listing.specials.push_back(m[1]);
        // In "h:=0+491521=491521" the number after the last equals sign is the new position. On a
        // character's line it is also that character's end.
        if (std::regex_search(line, m, h_change)) {
            h = std::stoi(m[1]);
            if (is_character)
                listing.chars.back().end_h = h;
        }
        if (std::regex_search(line, m, v_change))
            v = std::stoi(m[1]);
    }
    return listing;
}
