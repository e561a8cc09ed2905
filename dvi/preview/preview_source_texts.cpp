#include "dvi/preview/preview_source_texts.h"

#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dvi/dvi_reader.h"
#include "dvi/preview/preview_state.h"
#include "ps/file_gate.h"

namespace {

// A buffer's text as it was at one edit count.
struct KeptText {
    std::string file;  // the name it was last asked for by
    uint32_t edits = 0;
    std::unique_ptr<SourceText> text;  // none for an empty buffer
};

// By buffer: pages name a file as the engine read it ("doc.tex"), the
// editor by its full path, and both come to the one text.
std::map<const void*, KeptText> kept;

void forget_file(const std::string& file)
{
    std::erase_if(kept, [&](const auto& entry) { return entry.second.file == file; });
}

// A source file named relative to the document, read from disk: the DVI
// file names it, so only what the document may read.
bool disk_lines(const std::string& file, std::vector<std::string>* lines)
{
    std::string path = file;
    if (Preview.document && (path.empty() || path[0] != '/'))
        path = DVI_Directory(Preview.document) + path;
    std::string bytes;
    if (!PS_DocumentReadFile(path, &bytes))
        return false;
    std::istringstream in(bytes);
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

// Brings the kept text of a buffer up to date from its first changed line
// on; false when the buffer cannot be read.
bool update_text(const std::string& file, KeptText* entry)
{
    // Its strings are reused from key to key.
    static std::vector<std::string> changed;
    size_t first = 0, same_last = 0;
    if (!Preview.shell.source_lines_since(file.c_str(), entry->edits, entry->text->lines, &first, &changed,
                                          &same_last))
        return false;
    entry->text->replace_from(first, &changed, same_last);
    if (entry->text->lines.empty())
        entry->text.reset();
    return true;
}

// Makes the text of a buffer afresh; false when it cannot be read.
bool make_text(const std::string& file, KeptText* entry)
{
    std::vector<std::string> lines;
    if (!Preview.shell.source_lines || !Preview.shell.source_lines(file.c_str(), &lines))
        return false;
    entry->text = lines.empty() ? nullptr : std::make_unique<SourceText>(std::move(lines));
    return true;
}

// The kept text of the buffer that holds file, brought up to date when
// the buffer changed; false when no buffer holds it.
bool buffer_text(const std::string& file, const SourceText** text)
{
    const void* buffer = nullptr;
    uint32_t edits = 0;
    if (!Preview.shell.source_version || !Preview.shell.source_version(file.c_str(), &buffer, &edits)) {
        forget_file(file);
        return false;
    }
    auto [place, made] = kept.try_emplace(buffer);
    KeptText& entry = place->second;
    entry.file = file;
    if (made || entry.edits != edits) {
        const bool updates = !made && entry.text && Preview.shell.source_lines_since;
        if (!(updates ? update_text(file, &entry) : make_text(file, &entry))) {
            kept.erase(place);
            return false;
        }
        entry.edits = edits;
    }
    *text = entry.text.get();
    return true;
}

}  // namespace

SourceTextLookup Page_Source_Texts()
{
    SourceTextLookup read_for_page = Source_Texts_From_Lines(buffer_or_disk_lines);
    // Each word of the page asks for its file: the buffers are looked up
    // once a file for the page, which no edit changes while it is drawn.
    auto found = std::make_shared<std::map<std::string, const SourceText*>>();
    return [read_for_page, found](const std::string& file) -> const SourceText* {
        const auto known = found->find(file);
        if (known != found->end())
            return known->second;
        const SourceText* text = nullptr;
        if (file.empty() || !buffer_text(file, &text))
            text = read_for_page(file);
        found->emplace(file, text);
        return text;
    };
}

void Preview_Prepare_Source_Text(const std::string& file)
{
    if (!Preview.document)
        return;
    // A closed buffer's text goes; another buffer may later have its
    // address, at edit counts of its own.
    std::erase_if(kept, [](const auto& entry) {
        const void* buffer = nullptr;
        uint32_t edits = 0;
        return !Preview.shell.source_version ||
               !Preview.shell.source_version(entry.second.file.c_str(), &buffer, &edits) || buffer != entry.first;
    });
    const SourceText* text = nullptr;
    buffer_text(file, &text);
}
