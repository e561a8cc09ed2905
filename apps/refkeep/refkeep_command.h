// Refkeep's command line: options and the .bib files to keep loaded. A
// command names the whole set: files it no longer names are saved (when
// modified) and closed, files it names again keep their unsaved changes.
//
//   -a            save modified files when the program goes to the background
//   -b<n>         backups: negative none, 0 or 1 one ".Backup", 2+ time-stamped
//   -d<path>      the folder part of path prefixes relative file names
//   -i            forget the files named so far in this command
//   -w<n>[/<svc>] the editor window (and service) that citations go to
//   name          a .bib file: absolute, relative to -d, or found in the TeX tree
#pragma once

#include <string>

class EntryPanel;

// The next token of `line` from `at`: blanks and control characters are
// skipped, a token in double or single quotes runs to the same quote.
// Returns the position after the token and its trailing blanks, or
// std::string::npos when no token is left (token then empty).
size_t NextToken(const std::string& line, size_t at, std::string& token);

// The folder part of relative names (-d); kept for later commands.
extern std::string BasePath;

// Applies a command to FileTable; `panel` (may be NULL) is refreshed when
// the set of files changed and told the citation target. With a panel and
// a document (-d) but no file loaded in the end, the user is offered to
// make the document's .bib file (the first one named that is missing, else
// the one beside the document) or to choose another.
void ApplyCommand(const std::string& command, EntryPanel* panel);

// A file name as one token of a command.
std::string QuotedToken(const std::string& name);
