// What btparse cannot read at all. The library ends the process on some
// inputs that BibTeX reads: its parser keeps the fields of an entry on a
// fixed stack of 400 places and exits when an entry has more than 96
// fields, and its lexer aborts on a NUL byte inside an item. The parser
// runs in a process of its own (parser_child.h); when that process breaks
// down, this names the place and the reason for the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/refkeep/bib_source.h"

// The most fields (or @STRING definitions) in one item that btparse reads.
constexpr int kParserFieldLimit = 96;

struct UnreadableSpot {
    int line;            // from 1
    std::string reason;  // what is there, for the user
};

// The first place of the file's stretches that btparse cannot read; none
// when none is known.
std::optional<UnreadableSpot> FindUnreadableSpot(const std::vector<BibSourceSpan>& spans);
