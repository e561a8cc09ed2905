/*
 * Keeps the marks ordered by page count and, per file name, a list of the most lines read up to
 * each page, which a binary search maps from a line back to its page. A mark past the last one
 * only extends the lists, and other marks rebuild them. Erasing cuts marks and lists at the same
 * page, so both describe the same pages.
 */
#include "orvane/orvane_page_marks.h"

#include <algorithm>
#include <iterator>

namespace orvane {

void PageMarks::index(int32_t pages, const PageMark& mark)
{
    for (const auto& [name, lines] : mark.consumed) {
        std::vector<Reading>& read = reading_[name];
        // Counts of 10, 7 and 12 are stored as 10, 10 and 12, the rising order the search in
        // page_reading needs.
        read.push_back({pages, read.empty() ? lines : std::max(read.back().most_read, lines)});
    }
}

void PageMarks::reindex()
{
    reading_.clear();
    for (const auto& [pages, mark] : marks_)
        index(pages, mark);
}

void PageMarks::set(int32_t pages, PageMark mark)
{
    // Pages come in order as they are typeset; a mark set again or before
    // the last one takes the index anew.
    const bool in_order = marks_.empty() || pages > marks_.rbegin()->first;
    // This insertion can change the last key, so in_order is worked out before it.
    const PageMark& stored = marks_[pages] = std::move(mark);
    if (in_order)
        index(pages, stored);
    else
        reindex();
}

const PageMark* PageMarks::find(int32_t pages) const
{
    auto found = marks_.find(pages);
    return found == marks_.end() ? nullptr : &found->second;
}

void PageMarks::erase_after(int32_t pages)
{
    marks_.erase(marks_.upper_bound(pages), marks_.end());
    for (auto it = reading_.begin(); it != reading_.end();) {
        std::vector<Reading>& read = it->second;
        while (!read.empty() && read.back().pages > pages)
            read.pop_back();
        it = read.empty() ? reading_.erase(it) : std::next(it);
    }
}

void PageMarks::clear()
{
    marks_.clear();
    reading_.clear();
}

int32_t PageMarks::page_reading(const std::string& name, int32_t line) const
{
    auto found = reading_.find(name);
    if (found == reading_.end())
        return 0;
    const std::vector<Reading>& read = found->second;
    auto first = std::partition_point(read.begin(), read.end(),
                                      [line](const Reading& r) { return r.most_read < line; });
    return first == read.end() ? 0 : first->pages;
}

}  // namespace orvane
