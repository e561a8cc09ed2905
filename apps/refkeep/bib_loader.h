// Reading one .bib file into a BibFile with btparse.
#pragma once

#include <memory>
#include <string>

#include "apps/refkeep/bib_records.h"

// Initialises btparse and the name tables; once at start-up.
void StartBibParser();
// Releases btparse at exit.
void StopBibParser();

// Reads `path` entry by entry. Parser messages are reported, counted and
// kept in the record; the caller decides what the counts lead to. NULL
// (reported, and the reason in *refusal when given) when the file cannot
// be opened or holds what the parser cannot read.
std::unique_ptr<BibFile> LoadBibFile(const std::string& path, std::string* refusal = nullptr);
