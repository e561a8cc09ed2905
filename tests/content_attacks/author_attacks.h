// The content review's hostile documents opened in Sevok or Scrivla as
// their user opens them: the program started on the file (the DVI, or the
// .tex Scrivla typesets and shows in its preview), page 2 reached with End
// through XTest. What each case must leave: the decoy home's key file
// unchanged, the program running, page 2's verdict "kept" and page 2
// painted as the clean document's, the page's clock stopping the fonts
// (counted: the programs tell the page's report on their standard output,
// not in the message ring), and no socket in the programs started for the
// pages.
#pragma once

#include <string>

namespace content_attacks {

enum class Opens { dvi, tex };

// Runs every case through `program` with gtest expectations; the decoy
// home is the case's HOME. maklet_dir goes on PATH behind the stand-in
// mktexpk.
void Expect_Attacks_End_On_Their_Page(const std::string& program, Opens opens, const std::string& maklet_dir);

}  // namespace content_attacks
