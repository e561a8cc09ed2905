// The commands Guidara executes: its command line at the first start, or
// the command a second start hands over.
//
//   @label=destination   writes a bookmark
//   [?][#]keyword        searches the keyword list; a keyword of the
//                        table with one destination opens it; a keyword
//                        beginning '.' opens its oldest destination at once
//   (empty)              shows the window
#pragma once

#include "apps/guidara/collection.h"
#include "apps/guidara/keyword_list.h"
#include "apps/guidara/open_document.h"

#include <string>
#include <vector>

namespace guidara {

// What the main dialog shows after a command.
struct CommandView {
    bool show_window = false;
    bool edit_set = false;         // the edit field takes edit_text
    std::string edit_text;
    int keyword = -1;              // selected entry of the keyword list, or -1
    DestinationLines destinations; // listed for that keyword
    bool opened = false;           // a document was handed to a reader
};

CommandView ExecuteCommand(const Collection& collection, const WordIndex& index,
                           const std::vector<std::string>& keyword_list, const OpenContext& context,
                           const std::string& command);

}  // namespace guidara
