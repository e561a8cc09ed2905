// All indexed words at once, for the keyword list: the word area is read in
// one piece and cut into words, which are then sorted without regard to
// case (the file's own order is by bytes, section by section).
#include "apps/guidara/report.h"
#include "apps/guidara/text_compare.h"
#include "apps/guidara/word_index.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>

namespace guidara {
namespace {

using Clock = std::chrono::steady_clock;

std::string milliseconds_since(Clock::time_point start) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return std::to_string(ms) + " ms";
}

bool read_area(const WordIndex& index, uint64_t from, std::string& area) {
    std::size_t done = 0;
    while (done < area.size()) {
        ssize_t got = pread(index.fd, area.data() + done, area.size() - done, static_cast<off_t>(from + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

IndexedWords WordIndex_ReadWords(const WordIndex& index, void (*progress)(int percent)) {
    IndexedWords result;
    if (!WordIndexOpen(index))
        return result;
    auto start = Clock::now();
    try {
        uint32_t first = index.sections.front();
        std::string area(index.sections.back() - first, '\0');
        if (!read_area(index, first, area))
            return result;
        // A section holds distinct words in rising byte order: no more than
        // there are words of its length, however large a damaged section
        // table makes it.
        std::size_t total = 0;
        for (std::size_t k = 0; k + 1 < index.sections.size(); ++k) {
            const std::size_t length = static_cast<std::size_t>(index.shortest) + k;
            total += std::min<std::size_t>((index.sections[k + 1] - index.sections[k]) / (length + 5),
                                           length >= 4 ? SIZE_MAX : std::size_t{1} << (8 * length));
        }
        result.words.reserve(total);
        for (std::size_t k = 0; k + 1 < index.sections.size(); ++k) {
            std::size_t length = static_cast<std::size_t>(index.shortest) + k;
            std::size_t record = length + 5;
            std::size_t begin = index.sections[k] - first, end = index.sections[k + 1] - first;
            for (std::size_t at = begin; at + record <= end; at += record) {
                // Out of order: the rest of the section is damaged, and no
                // lookup (which bisects) could find its words anyway.
                if (at > begin && std::memcmp(&area[at - record], &area[at], length) >= 0) {
                    const std::string detail = std::to_string((end - at) / record) + " words of length " +
                                               std::to_string(length) + " left out of " + index.path;
                    ReportMessage("ERROR: Damaged word section, words out of order: ", detail.c_str());
                    break;
                }
                result.words.emplace_back(area, at, length);
                // The progress bar of the splash window runs from 75 to 100
                // while the words are taken.
                if (progress && result.words.size() % 5000 == 0)
                    progress(75 + static_cast<int>(25 * result.words.size() / total));
            }
        }
        auto sorting = Clock::now();
        std::stable_sort(result.words.begin(), result.words.end(),
                         [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
        ReportMessage("SOrting Time ", milliseconds_since(sorting).c_str());
    } catch (const std::bad_alloc&) {
        return IndexedWords{};
    }
    for (const std::string& word : result.words) {
        if (word.starts_with('\\'))
            ++result.commands;
        else if (word.starts_with('{'))
            ++result.environments;
    }
    if (progress)
        progress(100);
    ReportMessage("FUll Time: ", milliseconds_since(start).c_str());
    return result;
}

}  // namespace guidara
