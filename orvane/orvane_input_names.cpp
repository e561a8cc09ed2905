/*
 * Picks the lookup names for a TeX input by matching its end, case-sensitively, against a fixed
 * suffix table.
 */
#include "orvane/orvane_input_names.h"

namespace orvane {

namespace {

// kpathsea's suffix and alternate suffixes of TeX inputs.
constexpr const char* TEX_SUFFIXES[] = {".tex", ".sty", ".cls", ".fd", ".aux", ".bbl", ".def", ".clo", ".ldf"};

bool has_suffix(const std::string& text, const std::string& tail)
{
    // Size is tested first: for a shorter text the subtraction would wrap and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<std::string> Tex_Input_Names(const std::string& name)
{
    for (const char* suffix : TEX_SUFFIXES)
        if (has_suffix(name, suffix))
            return {name};
    return {name + ".tex", name};
}

}  // namespace orvane
