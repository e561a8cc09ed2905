/*
 * Reads typeset pages out of the engine's DVI buffer and uses source specials to tell which lines
 * a page carries. Page offsets and the byte total delimit the pages, and DVIBUF_Get supplies the
 * bytes. The line search builds on the specials of each page.
 */
#include "tools/texincr/texincr_pages.h"

#include <cstdlib>

#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_source.h"

// The view borrows the buffer's memory; Visible_Pages makes copies for callers that must compare
// after the engine has run again.
std::string_view Page_Bytes(const EngineEntries& engine, DVIBUF* buffer, int page)
{
    if (page < 0 || page >= buffer->page_count)
        return {};
    int32_t start = buffer->page_offsets[page];
    // With offsets 100 and 500 and a total of 900, page 0 is bytes 100 to 500 and page 1 is 500 to
    // 900.
    int32_t end = page + 1 < buffer->page_count ? buffer->page_offsets[page + 1] : buffer->total_bytes;
    const uint8_t* run = nullptr;
    // A view needs one contiguous run, so a shorter run counts as unreadable.
    if (end < start || engine.DVIBUF_Get(buffer, start, &run) < end - start)
        return {};
    return {reinterpret_cast<const char*>(run), static_cast<size_t>(end - start)};
}

std::string Tex_Dvi_File(const EngineEntries& engine, DVIBUF* buffer)
{
    std::string bytes;
    const uint8_t* run = nullptr;
    for (int n; (n = engine.DVIBUF_Get(buffer, static_cast<int32_t>(bytes.size()), &run)) > 0;)
        bytes.append(reinterpret_cast<const char*>(run), static_cast<size_t>(n));
    // The engine hands out bytes past the pages only when they are TeX's postamble.
    if (buffer->more_pages != 0 || static_cast<int64_t>(bytes.size()) <= buffer->total_bytes)
        return "";
    return bytes;
}

std::vector<std::string> Visible_Pages(const EngineEntries& engine, DVIBUF* buffer)
{
    std::vector<std::string> pages;
    for (int page = 0; page < buffer->page_count; ++page) {
        std::string_view bytes = Page_Bytes(engine, buffer, page);
        // Stopping instead of skipping keeps index i equal to page i.
        if (bytes.empty())
            break;
        pages.emplace_back(bytes);
    }
    return pages;
}

std::vector<int> Source_Lines(const EngineEntries& engine, DVIBUF* buffer, int page, const std::string& file)
{
    std::vector<int> lines;
    if (page < 0 || page >= buffer->page_count)
        return lines;
    DVI_Source source;
    DVI_Source_Open_Engine(&source, buffer, engine.DVIBUF_Get, buffer->page_offsets[page]);
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t, const std::string& text) {
        // "src:LINE FILE", LINE optionally followed by ":COLUMN".
        if (text.compare(0, 4, "src:") != 0)
            return;
        char* rest = nullptr;
        long line = std::strtol(text.c_str() + 4, &rest, 10);
        // For "src:12:5 ./main.tex", strtol takes 12, this loop skips ":5", and the name ends up
        // as "main.tex".
        while (*rest == ':' || (*rest >= '0' && *rest <= '9'))
            ++rest;
        while (*rest == ' ')
            ++rest;
        std::string name = rest;
        if (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        // A special without a name counts for whichever file is asked about.
        if (name.empty() || name == file)
            lines.push_back(static_cast<int>(line));
    };
    std::string error;
    DVI_Walk_Page(&source, walk, &error);
    return lines;
}

int Page_Of_Line(const EngineEntries& engine, DVIBUF* buffer, const std::string& file, int line)
{
    int found = 0;
    for (int page = 0; page < buffer->page_count; ++page)
        for (int at : Source_Lines(engine, buffer, page, file))
            if (at <= line)
                found = page;
    return found;
}
