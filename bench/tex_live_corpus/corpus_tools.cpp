#include <fstream>
#include <map>
#include <sstream>

#include "bench/tex_live_corpus/corpus.h"
#include "platform/process.h"

namespace corpus {

Run run(const std::vector<std::string>& argv, const std::string& folder, std::chrono::seconds timeout) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = pellix::platform::run_command(argv, timeout, options);
    return {r.exit_code, r.output};
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string plain_text(std::string text) {
    const std::pair<const char*, const char*> spelt[] = {
        {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
        {"\xEF\xAC\x84", "ffl"}, {"\xC2\xA0", " "}, {"\x0C", " "}};
    for (const auto& [from, to] : spelt)
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
    return text;
}

double words_share(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    if (theirs.empty()) return 1;
    std::map<std::string, long> have;
    for (const auto& w : ours) ++have[w];
    long found = 0;
    for (const auto& w : theirs)
        if (have[w] > 0) --have[w], ++found;
    return static_cast<double>(found) / static_cast<double>(theirs.size());
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace corpus
