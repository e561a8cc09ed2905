// The questions a program with windows asks while Lokadis installs a file
// that the network index knows: Yes/No before anything is fetched (naming
// the file and where it comes from), Retry/Cancel while the setup program
// is busy with another request or another program's download goes on;
// meanwhile the windows stay painted.
#pragma once

namespace pellix::lokadis_gui {

// Installs the questions and the waiting for this process. Boxes are shown
// only on the toolkit's thread: a search on another thread installs
// nothing and gives up a busy setup program.
void InstallSetupQuestions();

}  // namespace pellix::lokadis_gui
