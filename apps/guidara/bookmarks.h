// Bookmarks: [BookMarks] of the user's Lokadis INI file, label =
// destination, where the destination is a document reference in which
// "%s" (up to three times) stands for the root folder.
#pragma once

#include <string>
#include <vector>

namespace guidara {

// Writes the bookmark; false when it cannot be written (an empty label,
// or one the INI file cannot hold).
bool WriteBookmark(const std::string& label, const std::string& destination);
bool DeleteBookmark(const std::string& label);
std::vector<std::string> BookmarkLabels();
// The destination as stored; empty when there is no such bookmark.
std::string BookmarkDestination(const std::string& label);

// The destination with its first three "%s" replaced by root.
std::string ExpandBookmark(const std::string& destination, const std::string& root);

}  // namespace guidara
