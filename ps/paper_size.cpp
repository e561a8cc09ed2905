#include "ps/paper_size.h"

#include <cstdlib>
#include <sstream>

#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

bool Paper_Dimension(const std::string& text, double* points)
{
    struct Unit {
        const char* name;
        double points;
    };
    static const Unit units[] = {{"pt", 72 / 72.27},
                                 {"bp", 1},
                                 {"in", 72},
                                 {"cm", 72 / 2.54},
                                 {"mm", 72 / 25.4},
                                 {"pc", 12 * 72 / 72.27},
                                 {"dd", 1238.0 / 1157 * 72 / 72.27},
                                 {"cc", 12 * 1238.0 / 1157 * 72 / 72.27},
                                 {"sp", 72 / 72.27 / 65536}};
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start || !(value > 0) || value > 1e6)
        return false;
    std::string unit(end);
    if (unit.rfind("true", 0) == 0)
        unit.erase(0, 4);
    for (const Unit& u : units)
        if (unit == u.name) {
            *points = value * u.points;
            return true;
        }
    return false;
}

namespace {

// Includes nest no deeper than this: a file that includes itself ends.
constexpr int INCLUDE_DEPTH_LIMIT = 8;

// Reads a dvips configuration file and the ones it includes, in order,
// until the first paper; true when one was found.
bool first_paper_of(const std::string& name, int depth, PaperSize* paper)
{
    if (depth > INCLUDE_DEPTH_LIMIT)
        return false;
    const char* path = LKDearch("dvips", name.c_str());
    if (!path)
        return false;
    std::string text;
    if (!PS_GatedReadFile(path, &text))
        return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 1 && line[0] == 'c') {
            std::istringstream words(line.substr(1));
            std::string included;
            if (words >> included && first_paper_of(included, depth + 1, paper))
                return true;
            continue;
        }
        if (line.size() < 2 || line[0] != '@' || (line[1] != ' ' && line[1] != '\t'))
            continue;
        std::istringstream words(line.substr(1));
        std::string paper_name, width, height;
        double w = 0, h = 0;
        // "@ unknown 0in 0in" sizes nothing: it is a paper for documents
        // that bring their own size.
        if (words >> paper_name >> width >> height && Paper_Dimension(width, &w) && Paper_Dimension(height, &h)) {
            *paper = PaperSize{w, h};
            return true;
        }
    }
    return false;
}

}  // namespace

PaperSize Installation_Paper()
{
    PaperSize paper;
    first_paper_of("config.ps", 0, &paper);
    return paper;
}
