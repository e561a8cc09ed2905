// The readable text of a heading's title as LaTeX wrote it into the table
// of contents: "New {\rm B\kern-.05em{\sc i\kern-.025em b}...X}" reads
// "New BibTeX", "\LaTeX{} and \emph{this}" reads "LaTeX and this".
#pragma once

#include <string>
#include <string_view>

// UTF-8 text: control words and their dimensions dropped, the text of
// groups and arguments kept, logos, special characters, dashes and
// accents as what they print; spaces run together and trimmed.
std::string Readable_Title(std::string_view tex);
