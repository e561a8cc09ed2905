// Which message each line of the "PLX:Message" window shows, and the texts
// its copy and save commands take. Messages are indexed newest first, as
// the ring hands them out; lines count from the bottom of the window.
#pragma once

#include <string>
#include <vector>

struct MessageScroll {
    int position = 0;
    int range = 1;  // at least 1
};

// The vertical range for stored messages and visible lines (at least 1).
int Message_Vertical_Range(int stored, int visible_lines);
// The horizontal range for visible columns of the 80-column line.
int Message_Horizontal_Range(int visible_columns);

// The message index the bottom line shows: at the end of the range the
// newest (index 0); each line up shows the next older one.
int Message_At_Bottom(const MessageScroll& vertical);

// The newest messages that belong to the last run: those that begin with
// the newest message's text up to its first ':' (all of them when it has
// none). Newest first, as given.
std::vector<std::string> Last_Run(const std::vector<std::string>& newest_first);

// The messages oldest first, one per line, as copies and files hold them.
std::string Messages_Text(const std::vector<std::string>& newest_first);
