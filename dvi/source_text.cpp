#include "dvi/source_text.h"

#include <map>
#include <memory>
#include <utility>

SourceText::SourceText(std::vector<std::string> logical_lines) : lines(std::move(logical_lines))
{
    line_start.reserve(lines.size());
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    text.reserve(size);
    for (const std::string& line : lines) {
        line_start.push_back(text.size());
        text += line;
        text.push_back('\n');
    }
    math = Source_Math_Spans(text);
}

size_t SourceText::start_of(int line) const
{
    if (line < 1)
        return 0;
    if (static_cast<size_t>(line) > line_start.size())
        return text.size();
    return line_start[static_cast<size_t>(line) - 1];
}

void SourceText::position(size_t offset, int* line, int* column) const
{
    size_t lo = 0, hi = line_start.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (line_start[mid] <= offset)
            lo = mid;
        else
            hi = mid;
    }
    *line = static_cast<int>(lo) + 1;
    *column = static_cast<int>(offset - line_start[lo]) + 1;
}

SourceTextLookup Source_Texts_From_Lines(SourceLinesLookup lines)
{
    auto made = std::make_shared<std::map<std::string, std::unique_ptr<SourceText>>>();
    return [lines = std::move(lines), made](const std::string& file) -> const SourceText* {
        auto found = made->find(file);
        if (found == made->end()) {
            std::vector<std::string> read;
            std::unique_ptr<SourceText> text;
            if (!file.empty() && lines && lines(file, &read) && !read.empty())
                text = std::make_unique<SourceText>(std::move(read));
            found = made->emplace(file, std::move(text)).first;
        }
        return found->second.get();
    };
}
