/*
 * Keeps bookmarks as keys of one INI section and asks for the file's path again on every call, so
 * nothing is cached here.
 */
#include "apps/guidara/bookmarks.h"

#include "lokadis/lokadis.h"
#include "platform/ini.h"

namespace guidara {
namespace {

constexpr const char* kBookmarkSection = "BookMarks";

std::string user_ini() { return LKDINIFile(1); }

}  // namespace

bool WriteBookmark(const std::string& label, const std::string& destination) {
    return pellix::platform::ini_write_string(user_ini(), kBookmarkSection, label.c_str(), destination.c_str());
}

bool DeleteBookmark(const std::string& label) {
    // The null value stands for removal of the key, where WriteBookmark passes text.
    return pellix::platform::ini_write_string(user_ini(), kBookmarkSection, label.c_str(), nullptr);
}

std::vector<std::string> BookmarkLabels() { return pellix::platform::ini_key_names(user_ini(), kBookmarkSection); }

std::string BookmarkDestination(const std::string& label) {
    return pellix::platform::ini_value(user_ini(), kBookmarkSection, label.c_str()).value_or("");
}

std::string ExpandBookmark(const std::string& destination, const std::string& root) {
    std::string text = destination;
    std::size_t at = 0;
    for (int replaced = 0; replaced < 3 && (at = text.find("%s", at)) != std::string::npos; ++replaced) {
        // Moving past the inserted root keeps a "%s" inside it from being replaced in turn:
        // "%s/a.dvi" with root "/tex" becomes "/tex/a.dvi", and the search goes on at 4.
        text.replace(at, 2, root);
        at += root.size();
    }
    return text;
}

}  // namespace guidara
