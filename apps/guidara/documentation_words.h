// The words a documentation index is made of: the TeX commands ("\hbox")
// and LaTeX environments ("{tabular}", from "\begin{tabular}") that each
// page of a PDF manual shows, read through pdftotext.
#pragma once

#include "apps/guidara/word_index_writer.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace guidara {

// Commands and environments of at most 64 bytes mentioned in text.
std::set<std::string> TeXWordsOf(std::string_view text);

// The words of each page of pdf, page 1 first, up to last_page when it is
// above 0; false with the reason in *error when pdftotext cannot read it.
bool PdfPageWords(const std::string& pdf, std::vector<std::set<std::string>>& pages, std::string* error,
                  int last_page = 0);

// Adds the document (labelled by its path relative to the documentation
// folder) and its pages' words to source.
void AddDocumentWords(WordIndexSource& source, const std::string& label,
                      const std::vector<std::set<std::string>>& pages);

}  // namespace guidara
