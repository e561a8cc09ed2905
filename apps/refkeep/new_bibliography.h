// Starting a bibliography: when a document has no .bib file Refkeep could
// load (none beside it, or the one its \bibliography names is missing),
// the user is offered to make one, empty, or to pick another .bib file,
// new or existing.
#pragma once

#include <string>

class wxWindow;

// The .bib file a document would have: `document`'s folder and name with
// ".bib" in place of its extension; "" without a document.
std::string BibliographyBeside(const std::string& document);

// Tells the user `why` (a box captioned `caption`) and offers to make
// `suggested`, empty, or to choose another file (only that when
// `suggested` is empty). A chosen file that does not exist is made, empty.
// Returns the path of the file to load, or "" when the user cancelled or
// the file could not be made (said in a box).
std::string ChooseNewBibliography(wxWindow* parent, const std::string& why, const char* caption,
                                  const std::string& suggested);
