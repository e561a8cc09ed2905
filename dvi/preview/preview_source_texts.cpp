#include "dvi/preview/preview_source_texts.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dvi/dvi_reader.h"
#include "dvi/preview/preview_state.h"

namespace {

// A buffer's text as it was at one edit count.
struct KeptText {
    const void* buffer = nullptr;
    uint32_t edits = 0;
    std::unique_ptr<SourceText> text;  // none for an empty buffer
};

std::map<std::string, KeptText> kept;

// A source file named relative to the document, read from disk.
bool disk_lines(const std::string& file, std::vector<std::string>* lines)
{
    std::string path = file;
    if (Preview.document && (path.empty() || path[0] != '/'))
        path = DVI_Directory(Preview.document) + path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool buffer_or_disk_lines(const std::string& file, std::vector<std::string>* lines)
{
    if (Preview.shell.source_lines && Preview.shell.source_lines(file.c_str(), lines))
        return true;
    lines->clear();
    return disk_lines(file, lines);
}

// The kept text of the buffer that holds file, made again when the buffer
// changed; false when no buffer holds it.
bool buffer_text(const std::string& file, const SourceText** text)
{
    const void* buffer = nullptr;
    uint32_t edits = 0;
    if (!Preview.shell.source_version || !Preview.shell.source_version(file.c_str(), &buffer, &edits)) {
        kept.erase(file);
        return false;
    }
    KeptText& entry = kept[file];
    if (entry.buffer != buffer || entry.edits != edits || !entry.buffer) {
        std::vector<std::string> lines;
        const bool read = Preview.shell.source_lines && Preview.shell.source_lines(file.c_str(), &lines);
        entry.buffer = read ? buffer : nullptr;
        entry.edits = edits;
        entry.text = read && !lines.empty() ? std::make_unique<SourceText>(std::move(lines)) : nullptr;
        if (!read)
            return false;
    }
    *text = entry.text.get();
    return true;
}

}  // namespace

SourceTextLookup Page_Source_Texts()
{
    SourceTextLookup read_for_page = Source_Texts_From_Lines(buffer_or_disk_lines);
    return [read_for_page](const std::string& file) -> const SourceText* {
        const SourceText* text = nullptr;
        if (!file.empty() && buffer_text(file, &text))
            return text;
        return read_for_page(file);
    };
}
