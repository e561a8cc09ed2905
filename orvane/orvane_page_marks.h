// Where each page of the typeset pages was shipped out, by page count,
// with an index of the lines read per file: the page that reads a line is
// found by a binary search, not by a lookup in every page's table (idle
// time asks for it at every step, and a long document has hundreds of
// pages).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvane/orvane_outputs.h"

namespace orvane {

// Where a page of the typeset pages was shipped out: the outputs and DVI
// as they stood, and the lines read per file. A snapshot taken there, now
// or later by a runner replaying the page, goes back to this.
struct PageMark {
    OutputsMark outputs;
    int64_t dvi_bytes = 0;
    std::map<std::string, int32_t> consumed;
};

class PageMarks {
public:
    using Map = std::map<int32_t, PageMark>;

    // The mark of the page after which `pages` pages were out.
    void set(int32_t pages, PageMark mark);
    // The mark after `pages` pages, or none.
    const PageMark* find(int32_t pages) const;
    // The pages after the first `pages` are gone (typeset again from there).
    void erase_after(int32_t pages);
    void clear();

    // The pages typeset when `line` of `name` had been read: the page that
    // reads it; 0 when no typeset page has.
    int32_t page_reading(const std::string& name, int32_t line) const;

    Map::const_iterator begin() const { return marks_.begin(); }
    Map::const_iterator end() const { return marks_.end(); }
    bool empty() const { return marks_.empty(); }

private:
    // A file's pages in order, each with the most lines of it read up to
    // that page: a sequence that never falls, whatever a page's own count.
    struct Reading {
        int32_t pages;
        int32_t most_read;
    };
    void index(int32_t pages, const PageMark& mark);
    void reindex();

    Map marks_;
    std::unordered_map<std::string, std::vector<Reading>> reading_;
};

}  // namespace orvane
