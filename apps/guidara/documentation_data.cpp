/*
 * Finds the installed PDF manuals, reads their words through pdftotext and writes the search data
 * from them. MakeMissingDocumentationData picks the folder, takes the list from InstalledManuals
 * and hands both to MakeDocumentationData. There the manuals are read in parallel first; then, one
 * by one, a manual of the collection becomes a keyword file and another adds its words to the
 * common index source. The index is written last, after the keyword files have succeeded.
 */
#include "apps/guidara/documentation_data.h"

#include "apps/guidara/collection.h"
#include "apps/guidara/documentation_words.h"
#include "apps/guidara/report.h"
#include "apps/guidara/word_index_writer.h"
#include "lokadis/lokadis.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/ini.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <mutex>
#include <thread>

namespace guidara {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKeyListRoom = 32000;
constexpr std::size_t kDestinationRoom = 127;

bool is_pdf(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
}

// The documentation folder a found manual lies in: its path without the
// label.
std::string folder_of(const std::string& path, const std::string& label) {
    // The path must end in the label and be longer than it, or the subtraction below would wrap
    // around. "/tl/doc/latex/a.pdf" with the label "latex/a.pdf" gives "/tl/doc".
    if (path.size() <= label.size() || path.compare(path.size() - label.size(), label.size(), label) != 0)
        return {};
    return path.substr(0, path.size() - label.size() - 1);
}

// Keeps backslashes, braces and other signs out of the INI key: "\hbox" becomes "#5Chbox" and
// "{tabular*}" becomes "#7Btabular#2A#7D".
std::string escaped_key(const std::string& word) {
    std::string key;
    for (unsigned char c : word) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            key += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", c);
            key += hex;
        }
    }
    return key;
}

// Each manual's words page by page, read by a few pdftotext processes at
// once; a manual that cannot be read has no pages.
std::vector<std::vector<std::set<std::string>>> read_manuals(const std::vector<Manual>& manuals,
                                                             const DataLimits& limits,
                                                             const std::function<void(int, int)>& progress) {
    // Sized before the threads start and never resized while they run: each worker takes its own
    // index from next and writes that element alone, so the words need no lock. Only done is
    // shared under the mutex.
    std::vector<std::vector<std::set<std::string>>> words(manuals.size());
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    auto work = [&] {
        for (std::size_t i; (i = next++) < manuals.size();) {
            std::string error;
            if (!PdfPageWords(manuals[i].path, words[i], &error, limits.last_page))
                words[i].clear();
            std::lock_guard<std::mutex> hold(lock);
            ++done;
            changed.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < std::max(1, limits.workers); ++w)
        workers.emplace_back(work);
    const int total = static_cast<int>(manuals.size());
    // Starting at -1 makes the first pass report 0 at once, and lets an empty list end the loop
    // without waiting for a notification that would never come.
    for (int shown = -1;;) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return done != shown; });
        shown = done;
        // The callback runs without the lock, so a slow one does not hold up the workers. Several
        // manuals may finish meanwhile; progress can therefore skip counts, but the last call has
        // the total.
        hold.unlock();
        if (progress)
            progress(shown, total);
        if (shown == total)
            break;
    }
    for (std::thread& worker : workers)
        worker.join();
    return words;
}

}  // namespace

std::vector<Manual> InstalledManuals(const std::string& private_ini, const DataLimits& limits) {
    std::vector<Manual> manuals;
    std::set<std::string> labels;
    std::set<std::string> folders;
    for (const auto& [title, file] : pellix::platform::ini_section_entries(private_ini, "DOC")) {
        const char* found = is_pdf(file) ? LKDearch(kDocumentClass, file.c_str()) : nullptr;
        // Two titles may name the same file; it is kept once, at its first place. The labels
        // gathered here also keep the folder walk below from adding a collection manual again.
        if (!found || !labels.insert(file).second)
            continue;
        manuals.push_back({file, found, true});
        if (std::string folder = folder_of(found, file); !folder.empty())
            folders.insert(folder);
    }
    std::vector<Manual> others;
    for (const std::string& folder : folders) {
        // The error code keeps a folder that cannot be opened from throwing; its walk just ends. A
        // failed step to the next entry ends it too, with the manuals found so far kept.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string path = it->path().string();
            if (!is_pdf(path) || !it->is_regular_file())
                continue;
            std::string label = fs::relative(it->path(), folder).string();
            if (labels.insert(label).second)
                others.push_back({label, path, false});
        }
    }
    // Should a tree hold more than the limit, the manuals a LaTeX author
    // looks up most are the ones kept.
    const auto latex_first = [](const Manual& manual) { return std::pair(!manual.label.starts_with("latex/"), manual.label); };
    // Only the others are sorted; the collection's manuals keep the order of the INI and stay in
    // front. False sorts before true, so "latex/z.pdf" comes before "generic/a.pdf".
    std::sort(others.begin(), others.end(),
              [&](const Manual& a, const Manual& b) { return latex_first(a) < latex_first(b); });
    for (Manual& other : others)
        manuals.push_back(std::move(other));
    // Cuts from the end, so the collection's own manuals are the last to go.
    if (manuals.size() > limits.manuals)
        manuals.resize(limits.manuals);
    return manuals;
}

std::string KeywordFileText(const std::vector<std::set<std::string>>& pages) {
    // Pages are visited in rising order, so each word's list is sorted and holds a page once.
    std::map<std::string, std::vector<int>> pages_of;
    for (std::size_t page = 0; page < pages.size(); ++page)
        for (const std::string& word : pages[page])
            pages_of[word].push_back(static_cast<int>(page + 1));
    std::vector<const std::pair<const std::string, std::vector<int>>*> words;
    for (const auto& entry : pages_of)
        words.push_back(&entry);
    // The stable sort leaves words with equally many pages in the map's byte order, so the same
    // pages give the same file. The pointers stay valid because the map is not changed any more.
    std::stable_sort(words.begin(), words.end(),
                     [](const auto* a, const auto* b) { return a->second.size() > b->second.size(); });
    std::map<std::string, std::string> kept;
    std::size_t used = 1;
    for (const auto* word : words) {
        std::string key = escaped_key(word->first);
        // A key costs its escaped length plus one byte, on top of one byte for the whole list. A
        // key that does not fit is passed over rather than ending the loop, since a shorter one
        // further on may still fit.
        if (used + key.size() + 1 > kKeyListRoom)
            continue;
        std::string destinations;
        for (int page : word->second) {
            std::string destination = "page=" + std::to_string(page);
            // The earliest pages are kept. A word on every page keeps pages 1 to 17: those take
            // 126 characters, and "#page=18" would go past 127.
            if (destinations.size() + 1 + destination.size() > kDestinationRoom)
                break;
            destinations += (destinations.empty() ? "" : "#") + destination;
        }
        used += key.size() + 1;
        kept.emplace(std::move(key), std::move(destinations));
    }
    std::string text = "[Keywords]\n";
    for (const auto& [key, destinations] : kept)
        text += key + "=" + destinations + "\n";
    return text;
}

bool MakeDocumentationData(const std::string& folder, const std::vector<Manual>& manuals, const DataLimits& limits,
                           const std::function<void(int, int)>& progress, std::string* error) {
    const auto words = read_manuals(manuals, limits, progress);
    WordIndexSource source;
    for (std::size_t i = 0; i < manuals.size(); ++i) {
        // No pages means that the manual could not be read; it is left out without failing the
        // whole run. A manual with pages but no words still gets a keyword file, holding just the
        // section line.
        if (words[i].empty())
            continue;
        // A manual of the collection is found through its keywords; the
        // index has the others, so that no manual shows twice in the
        // document tree or in a keyword's places.
        if (!manuals[i].keywords) {
            AddDocumentWords(source, manuals[i].label, words[i]);
            continue;
        }
        const fs::path keyword_file = fs::path(folder) / KeywordFileName(manuals[i].label);
        std::error_code made;
        // The result is not looked at: if the folder is missing, the write that follows fails and
        // gives the reason.
        fs::create_directories(keyword_file.parent_path(), made);
        if (!pellix::platform::durable_write_file(keyword_file.string(), KeywordFileText(words[i]),
                                                  pellix::platform::target_file_mode(keyword_file.string()),
                                                  ".keywords-")) {
            if (error)
                *error = "can't write " + keyword_file.string() + ": " + pellix::platform::failure_cause(errno);
            return false;
        }
    }
    std::error_code made;
    fs::create_directories(folder, made);
    return WriteWordIndex((fs::path(folder) / "Command.Index").string(), source, error);
}

std::string MakeMissingDocumentationData(const std::string& private_ini,
                                         const std::function<void(int, int)>& progress) {
    const char* var = LKDVar("TEXMFVAR");
    if (!var || !*var) {
        ReportMessage("WARNING: No word index, and no TEXMFVAR to make one in");
        return {};
    }
    const std::string folder = std::string(var) + "/doc";
    const DataLimits limits;
    const std::vector<Manual> manuals = InstalledManuals(private_ini, limits);
    ReportMessage("INFO: Making the word index of the installed manuals in ", folder.c_str());
    std::string error;
    // An empty list is refused before anything is written, so no index without manuals is made.
    if (manuals.empty() || !MakeDocumentationData(folder, manuals, limits, progress, &error)) {
        ReportMessage("ERROR: Can't make the word index: ", manuals.empty() ? "no manual installed" : error.c_str());
        return {};
    }
    return folder + "/Command.Index";
}

}  // namespace guidara
