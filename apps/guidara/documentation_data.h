// The data that makes the documentation searchable, made from the manuals
// installed with TeX Live: for each manual of the collection ([DOC] of the
// private INI) its keyword file (".DDF"), and the word index
// "Command.Index" of the other manuals beside them, of the commands and environments its text names,
// each with the pages it is named on. The installation makes them at
// build time; Guidara makes them at its first start when they are missing.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace guidara {

struct Manual {
    std::string label;  // its path relative to the documentation folder
    std::string path;   // where it is
    bool keywords;      // a manual of the collection: gets a keyword file
};

// Bounds of the making: pages read per manual (a manual's commands are
// mostly named in its first chapters), manuals read (what Guidara's
// document table of 4096 holds beside the collection's own) and pdftotext
// processes at once.
struct DataLimits {
    int last_page = 60;
    std::size_t manuals = 4000;
    int workers = 3;
};

// The PDF manuals of the collection in `private_ini` that the TeX tree
// holds, then the other PDFs of the documentation folders they are in:
// the LaTeX packages' (latex/...) first, each part sorted, up to
// limits.manuals in all.
std::vector<Manual> InstalledManuals(const std::string& private_ini, const DataLimits& limits);

// The [Keywords] section of a manual's keyword file: each command and
// environment its pages name, as a key with bytes other than letters and
// digits written "#" and two hex digits, and the pages as destinations
// "page=N" joined by '#' (at most 127 characters). Keys stay within the
// 32,000 bytes that Guidara reads of a key list: the words named on the
// most pages are kept.
std::string KeywordFileText(const std::vector<std::set<std::string>>& pages);

// Writes folder/Command.Index of the manuals without keywords and
// folder/<label with .DDF> for the manuals with keywords. progress(done, total) is called on the calling thread
// as the manuals are read. False with the reason in *error when nothing
// could be written.
bool MakeDocumentationData(const std::string& folder, const std::vector<Manual>& manuals, const DataLimits& limits,
                           const std::function<void(int, int)>& progress, std::string* error);

// Makes the data in the user's TeX tree ($TEXMFVAR/doc, which the
// documentation search reaches) for an installation without a word index,
// reporting what it does. The index's path, or "" when none could be made.
std::string MakeMissingDocumentationData(const std::string& private_ini,
                                         const std::function<void(int, int)>& progress);

}  // namespace guidara
