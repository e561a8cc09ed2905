/*
 * Collects the TeX words of PDF manuals for the index. PdfPageWords has pdftotext write the text
 * to its output, cuts it into pages and passes each to TeXWordsOf; AddDocumentWords then turns
 * such a list of pages into postings. A page's place in the list is its number less one, so pages
 * without words must stay in it.
 */
#include "apps/guidara/documentation_words.h"

#include "platform/process.h"

namespace guidara {
namespace {

constexpr std::size_t kWordLimit = 64;

bool command_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@'; }
bool environment_char(char c) { return command_letter(c) || c == '*'; }

}  // namespace

std::set<std::string> TeXWordsOf(std::string_view text) {
    std::set<std::string> words;
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && command_letter(text[end]))
            ++end;
        // Skips control symbols such as "\%", which have no letters. The limit counts the
        // backslash.
        if (end == at + 1 || end - at > kWordLimit)
            continue;
        std::string_view command = text.substr(at, end - at);
        words.emplace(command);
        if ((command == "\\begin" || command == "\\end") && end < text.size() && text[end] == '{') {
            std::size_t close = end + 1;
            while (close < text.size() && environment_char(text[close]))
                ++close;
            // Empty braces and unclosed names are left out, and the limit counts both braces. In
            // "\begin{tabular}" end is 6 and close is 14, so 9 characters, "{tabular}", are taken.
            if (close < text.size() && text[close] == '}' && close > end + 1 && close - end + 1 <= kWordLimit)
                words.emplace(text.substr(end, close - end + 1));
        }
    }
    return words;
}

bool PdfPageWords(const std::string& pdf, std::vector<std::set<std::string>>& pages, std::string* error,
                  int last_page) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    std::vector<std::string> argv = {"pdftotext", "-q", "-enc", "UTF-8"};
    if (last_page > 0)
        argv.insert(argv.end(), {"-l", std::to_string(last_page)});
    argv.insert(argv.end(), {pdf, "-"});
    auto process = pellix::platform::Process::start(argv, options, error);
    if (!process)
        return false;
    // The output is read to its end before waiting: a child blocked on a full pipe would never
    // exit.
    std::string text = process->read_all_output();
    if (int code = process->wait(); code != 0) {
        if (error)
            *error = "pdftotext ended with " + std::to_string(code);
        return false;
    }
    // pdftotext ends every page with a form feed.
    pages.clear();
    // The form feed after the last page adds no extra page, since start has then reached the end
    // of the text.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\f', start);
        if (end == std::string::npos)
            end = text.size();
        pages.push_back(TeXWordsOf(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

void AddDocumentWords(WordIndexSource& source, const std::string& label,
                      const std::vector<std::set<std::string>>& pages) {
    source.labels.push_back(label);
    // Numbers count from 1, in the order the documents are added.
    int document = static_cast<int>(source.labels.size());
    for (std::size_t page = 0; page < pages.size(); ++page) {
        for (const std::string& word : pages[page]) {
            std::vector<DocumentPages>& postings = source.words[word];
            // Looking at the last posting is enough because a document's pages are added in one
            // go. A word on pages 1 and 3 of the second document gets one posting, document 2 with
            // pages 1 and 3.
            if (postings.empty() || postings.back().document != document)
                postings.push_back({document, {}});
            postings.back().pages.push_back(static_cast<int>(page + 1));
        }
    }
}

}  // namespace guidara
