/*
 * Carries out one command string and returns what the window should show. A command starting with
 * '@' only defines a bookmark; the rest is taken as a keyword. A keyword starting with '.' is
 * looked up as it stands and opened at once if it has a destination, and otherwise is matched
 * against the keyword list like typed text. The window is asked for when there is nothing to
 * search, no match, or not exactly one destination.
 */
#include "apps/guidara/commands.h"

#include "apps/guidara/bookmarks.h"
#include "apps/guidara/report.h"

namespace guidara {
namespace {

bool open_destination(const Collection& collection, const OpenContext& context, const KeywordDestination& destination) {
    const Document& document = collection.documents.at(static_cast<std::size_t>(destination.document));
    return OpenDocument(context, document.path, destination.text) != 0;
}

void define_bookmark(const std::string& command) {
    // The first '=' divides, so a destination may hold more of them: "@intro=%s/a.dvi" gives the
    // label "intro" and the destination "%s/a.dvi".
    std::size_t equals = command.find('=');
    if (equals == std::string::npos) {
        ReportMessage("ERROR: Bookmark without destination: ", command.c_str());
        return;
    }
    ReportMessage("Define Global BookMark: ", command.c_str() + 1);
    if (!WriteBookmark(command.substr(1, equals - 1), command.substr(equals + 1)))
        ReportMessage("ERROR: Can't write bookmark: ", command.c_str() + 1);
}

}  // namespace

CommandView ExecuteCommand(const Collection& collection, const WordIndex& index,
                           const std::vector<std::string>& keyword_list, const OpenContext& context,
                           const std::string& command) {
    if (collection.settings.trace)
        ReportMessage("Received Command: ", command.c_str());
    CommandView view;
    if (command.starts_with('@')) {
        define_bookmark(command);
        return view;
    }
    std::string keyword = command;
    // One '?' and then one '#' are dropped, in that order: "?#box" leaves "box", but "#?box"
    // leaves "?box".
    if (keyword.starts_with('?'))
        keyword.erase(0, 1);
    if (keyword.starts_with('#'))
        keyword.erase(0, 1);
    if (keyword.empty()) {
        view.show_window = true;
        return view;
    }
    ReportMessage("Search Keyword: ", keyword.c_str());
    if (keyword.starts_with('.')) {
        const Keyword* found = FindKeyword(collection.keywords, keyword);
        if (found && found->destinations) {
            view.opened = open_destination(collection, context, *OldestDestination(*found));
            return view;
        }
    }
    view.edit_set = true;
    view.edit_text = keyword;
    view.keyword = KeywordForTypedText(keyword_list, keyword);
    if (view.keyword < 0) {
        view.show_window = true;
        return view;
    }
    const std::string& entry = keyword_list[static_cast<std::size_t>(view.keyword)];
    view.destinations = KeywordDestinationLines(collection, index, entry);
    const Keyword* listed = FindKeyword(collection.keywords, entry);
    // An entry missing from the keyword table, or one with several destinations, leaves the choice
    // to the user in the window.
    if (listed && listed->destinations && !listed->destinations->next)
        view.opened = open_destination(collection, context, *listed->destinations);
    else
        view.show_window = true;
    return view;
}

}  // namespace guidara
