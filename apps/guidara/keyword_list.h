// What the main dialog's keyword search shows: the keyword list and, for
// one keyword, its destination lines ("document#destination").
#pragma once

#include "apps/guidara/collection.h"
#include "apps/guidara/word_index.h"

#include <string>
#include <vector>

namespace guidara {

// The keywords of the table that do not begin with '.' (those stay for
// commands), in the table's order, then the indexed words that are not
// keywords of the table.
std::vector<std::string> KeywordListEntries(const Collection& collection, const IndexedWords& indexed);

// The entry that typed text selects: the first that begins with it
// (without regard to case). A plain word that no entry begins with (one
// without a leading '\' or '{', as "hyperref") is read as the name of a
// TeX command, then of a LaTeX environment: the first entry that begins
// with '\' and the word, else with '{' and the word. -1 when none does.
int KeywordForTypedText(const std::vector<std::string>& entries, const std::string& typed);

// The manuals a plain word names (without regard to case), the package's
// own first: the user's guides in the package's folder (one below the
// documentation's top folder), then the documents whose file name without
// its extension is the word, then the others of that folder. "geometry"
// names latex/geometry/geometry.pdf; "graphics" the bundle's guide
// latex/graphics/grfguide.pdf, then graphics.pdf and the folder's others;
// "hyperref" latex/hyperref/hyperref-doc.pdf, then hyperref.pdf.
std::vector<int> DocumentsNamed(const Collection& collection, const std::string& word);
// The first of them, -1 when none is.
int DocumentNamed(const Collection& collection, const std::string& word);

struct DestinationLines {
    std::vector<std::string> lines;
    int oldest = -1;  // the line to select: the keyword's oldest destination
};

// The lines for keyword (equal without regard to case): one per
// destination of the keyword table, the document's path, '#' and the
// destination, and, with an open index, the word's posting lines; sorted.
DestinationLines KeywordDestinationLines(const Collection& collection, const WordIndex& index,
                                         const std::string& keyword);

// The places for what the user typed: a package's name finds its manuals
// before a command of that name. The lines of the manuals `typed` names
// come first, in their order, each manual without a line of its own
// getting one that is its path (it opens at its start), and the first of
// them is the line to select; the other lines follow as they were.
void RankManualsNamed(const Collection& collection, const std::string& typed, DestinationLines& places);

// The document a destination line belongs to: the one whose path equals
// the line up to its first '#' (without regard to case), or -1.
int DocumentOfDestinationLine(const Collection& collection, const std::string& line);

}  // namespace guidara
