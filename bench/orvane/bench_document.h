// The documents the engine's bench typesets: a table of contents, then
// sections of varied text with lists, displayed maths, tables, a figure
// now and then and cross-references back and forth, about one page each.
#pragma once

#include <string>
#include <vector>

struct BenchDocument {
    std::string text;
    // Lines (from 1) inside a paragraph of running text: a line inserted
    // before one of them is typed into that paragraph.
    std::vector<int> paragraph_lines;
};

// A document of `sections` sections; `figure` is the image file the
// figures show ("" for none).
BenchDocument Bench_Document(int sections, const std::string& figure);
