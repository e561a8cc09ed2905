#include "dvi/typeset_source_span.h"

#include <cstring>

#include "dvi/stop_point_columns.h"

namespace {

bool placed(const StopPoint& p) { return Stop_Has_Source(p) && p.column > 0 && !p.column_guessed; }

// The source offset of a stop point's position, or npos past the text.
size_t offset_of(const SourceText& source, const StopPoint& p)
{
    if (p.line > static_cast<int>(source.lines.size())
        || static_cast<size_t>(p.column) > source.lines[static_cast<size_t>(p.line) - 1].size() + 1)
        return std::string::npos;
    return source.start_of(p.line) + static_cast<size_t>(p.column) - 1;
}

// The length of the one UTF-8 character at offset, 0 when none is there.
size_t utf8_length(const std::string& text, size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || offset + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[offset + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The length of the source text the character record stands for at its
// offset, 0 when the source there is not its text.
size_t spelled_length(const std::string& text, size_t offset, const StopPoint& p)
{
    const char* spelled = Stop_Code_Text(p.code);
    if (!*spelled)
        return p.code >= 0x80 && p.code <= 0xFF ? utf8_length(text, offset) : 0;
    const size_t length = std::strlen(spelled);
    return text.compare(offset, length, spelled) == 0 ? length : 0;
}

}  // namespace

bool Source_Spells_Typeset(const StopPointList& list, int first, int second, const SourceText& source)
{
    if (first < 0 || second >= list.count || first >= second)
        return false;
    const StopPoint& start = list.points[static_cast<size_t>(first)];
    const StopPoint& end = list.points[static_cast<size_t>(second)];
    // Specials that name one file are one file.
    const std::string& file = Stop_File_Name(list, start.file_special);
    const auto same_file = [&](const StopPoint& p) {
        return p.file_special == start.file_special || (!file.empty() && Stop_File_Name(list, p.file_special) == file);
    };
    if (!placed(start) || !placed(end) || !same_file(end))
        return false;
    const size_t from = offset_of(source, start), to = offset_of(source, end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    const std::string& text = source.text;
    size_t at = from;
    bool blank_shown = false;  // the last record shown is the gap between words
    for (int i = first; i < second; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        if (!placed(p) || !same_file(p) || p.code == STOP_BOX_ENTRY)
            return false;
        const size_t here = offset_of(source, p);
        if (here == std::string::npos || here < at || here > to)
            return false;
        // Up to the record, only the blanks of a gap shown before it.
        for (; at < here; ++at)
            if (!blank_shown || !Is_Gap_Blank(text[at]))
                return false;
        if (p.code == STOP_RUN_END) {
            blank_shown = true;
            continue;
        }
        const size_t length = spelled_length(text, at, p);
        if (length == 0 || at + length > to)
            return false;
        at += length;
        blank_shown = false;
    }
    for (; at < to; ++at)
        if (!blank_shown || !Is_Gap_Blank(text[at]))
            return false;
    return true;
}
