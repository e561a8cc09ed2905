/*
 * Turns a command string into the set of loaded .bib files. ApplyCommand moves FileTable aside,
 * then takes tokens from NextToken one by one: an option changes shared state such as BasePath or
 * BackupMode, or the panel, while a name goes through resolve and is either matched with a file
 * set aside or locked and loaded. Whatever is still set aside after the last token is saved when
 * modified and dropped. Order matters inside a command, because resolve reads BasePath as it
 * stands: a -d has no effect on names before it.
 */
#include "apps/refkeep/refkeep_command.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_dialogs.h"
#include "apps/refkeep/file_lock.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/new_bibliography.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "lokadis/lokadis.h"

std::string BasePath;

namespace {

constexpr size_t kTokenSize = 512;

bool ends_with_bib(const std::string& name)
{
    return name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 4, ".bib") == 0;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The full name of a file token, "" (reported) when it cannot be found;
// the name looked for then goes to *tried.
std::string resolve(const std::string& token, std::string* tried)
{
    bool absolute = token.size() > 1 && (token[1] == ':' || token[1] == '\\' || token[1] == '/');
    absolute = absolute || (!token.empty() && token[0] == '/');
    std::string name;
    if (absolute) {
        name = token;
        if (!ends_with_bib(name)) name += ".bib";
    } else {
        // With BasePath "/home/u/doc.tex" the token "refs" gives "/home/u/" + "refs" + ".bib". A
        // BasePath without a slash adds no folder, so the name is looked up from the current
        // directory.
        size_t slash = BasePath.find_last_of("/\\");
        name = (slash == std::string::npos ? "" : BasePath.substr(0, slash + 1)) + token;
        // A relative name gets the extension only when it has no dot at all: "refs.v2" stays as it
        // is, whereas the absolute "/t/refs.v2" becomes "/t/refs.v2.bib".
        if (token.find('.') == std::string::npos) name += ".bib";
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    ReportMessage("Check: ", name.c_str());
    if (exists(name)) return name;
    if (!absolute) {
        // The search gets the token as typed, not the name built with the folder. Absolute names
        // are never searched for.
        if (const char* found = LKDearch("bib", token.c_str())) return found;
    }
    ReportMessage("ERROR: Can't locate Bib-file: ", token.c_str());
    *tried = name;
    return "";
}

}  // namespace

// Callers loop by feeding the result back as `at`. For `"a b" c` from 0 the closing quote is at 4,
// the token is a b, and 6 is returned; from 6 the token is c and the result 7, the line's size;
// the next call returns npos.
size_t NextToken(const std::string& line, size_t at, std::string& token)
{
    token.clear();
    // A NUL counts as blank, so it ends an unquoted token; the loops that skip blanks test for it
    // separately and stop there, which makes it the end of the line.
    auto blank = [&](size_t i) { return static_cast<unsigned char>(line[i]) <= 32; };
    while (at < line.size() && blank(at) && line[at] != '\0') ++at;
    if (at >= line.size() || line[at] == '\0') return std::string::npos;
    char quote = line[at];
    if (quote == '"' || quote == '\'') {
        size_t end = line.find(quote, at + 1);
        if (end == std::string::npos) end = line.size();
        token = line.substr(at + 1, end - at - 1);
        at = end < line.size() ? end + 1 : end;
    } else {
        size_t end = at;
        while (end < line.size() && !blank(end)) ++end;
        token = line.substr(at, end - at);
        at = end;
    }
    // Cuts to 511 bytes. The rest is dropped, not returned as another token, since `at` is already
    // past it.
    if (token.size() > kTokenSize - 1) token.resize(kTokenSize - 1);
    while (at < line.size() && blank(at) && line[at] != '\0') ++at;
    return at;
}

void ApplyCommand(const std::string& command, EntryPanel* panel)
{
    // Files wait here until named again. Ownership moves with the pointers, so a reused BibFile is
    // the same object with its edits and lock.
    std::vector<std::unique_ptr<BibFile>> remembered = std::move(FileTable);
    FileTable.clear();
    for (auto& f : remembered) f->used = 0;
    ReportMessage("Command: ", command.c_str());
    bool changed = false;
    std::string missing;  // the first file named that is not there

    std::string token;
    size_t at = 0;
    while ((at = NextToken(command, at, token)) != std::string::npos) {
        if (token[0] == '-') {
            char option = static_cast<char>(token.size() > 1 ? token[1] : '\0');
            if (option == 'a') {
                AutoSaveOnDeactivate = true;
            } else if (option == 'b') {
                BackupMode = std::atoi(token.c_str() + 2);
            } else if (option == 'd') {
                BasePath = token.substr(2, 255);
            } else if (option == 'i') {
                // Files named before -i are dropped from the new table;
                // they are closed below unless named again.
                for (auto& f : FileTable) {
                    f->used = 0;
                    remembered.push_back(std::move(f));
                }
                FileTable.clear();
            } else if (option == 'w') {
                char* end = nullptr;
                unsigned long window = std::strtoul(token.c_str() + 2, &end, 10);
                // "-w123/svc" gives window 123 and service "svc"; with no slash after the number
                // the service is empty.
                std::string service = end && *end == '/' ? std::string(end + 1) : "";
                if (panel) panel->SetCitationTarget(static_cast<unsigned>(window), service);
            } else {
                ReportMessage("Unknown argument: ", token.c_str());
            }
        } else if (static_cast<int>(FileTable.size()) >= kMaxFiles) {
            ReportMessage("ERROR: Too many Bib-files, skipped: ", token.c_str());
        } else {
            std::string tried;
            std::string name = resolve(token, &tried);
            // `tried` is filled only on failure, so a file that was found leaves `missing` empty
            // for a later one.
            if (missing.empty()) missing = tried;
            if (!name.empty()) {
                // File names are case-sensitive here: refs.bib and Refs.bib
                // are two files.
                auto reused = std::find_if(remembered.begin(), remembered.end(),
                                           [&](const auto& f) { return f && f->path == name; });
                if (reused != remembered.end()) {
                    (*reused)->used = 1;
                    ReportMessage("Reused Bib file: ", (*reused)->path.c_str());
                    FileTable.push_back(std::move(*reused));
                    remembered.erase(reused);
                } else {
                    // A writable file is loaded only under a lock, taken before reading; if the
                    // lock is refused, the file is skipped. A file that cannot be written is
                    // loaded with lock -1.
                    int lock = -1;
                    if (access(name.c_str(), W_OK) == 0) {
                        lock = LockBibFile(name);
                        if (lock < 0) {
                            wxString text = wxString::Format("File: `%s'\n%s", wxString::FromUTF8(name),
                                                             wxString::FromUTF8(LastErrorText()));
                            AskUser(text, "Openning BIB file", wxOK | wxICON_ERROR, panel);
                            ReportMessage("ERROR: ", text.utf8_string().c_str());
                        }
                    }
                    if (lock >= 0 || access(name.c_str(), W_OK) != 0) {
                        ReportMessage("Loading: ", name.c_str());
                        std::string refusal;
                        auto file = LoadBibFile(name, &refusal);
                        if (!file) {
                            // Until lock_fd takes it over, the descriptor belongs to this function
                            // and must be closed here.
                            if (lock >= 0) close(lock);
                            AskUser(wxString::FromUTF8(refusal), "Reading BIB file", wxOK | wxICON_ERROR, panel);
                        } else {
                            file->lock_fd = lock;
                            file->used = 1;
                            // A file read with errors would lose what the
                            // parser skipped if saved: it stays read-only.
                            bool made_read_only = file->error_count && !file->read_only;
                            if (made_read_only) {
                                file->read_only = 1;
                                file->loaded_with_errors = 1;
                                file->CloseLock();
                            }
                            // Stored before the dialog opens, because MessagesDialog is given the
                            // file by its table index, the last one.
                            FileTable.push_back(std::move(file));
                            changed = true;
                            if (made_read_only && panel) {
                                MessagesDialog messages(panel, FileCount() - 1);
                                RunModal(messages);
                            }
                        }
                    }
                }
            }
        }
    }

    for (auto& f : remembered) {
        if (!f) continue;
        ReportMessage("Close Unused Bib file: ", f->path.c_str());
        // CloseLock comes before the save, so this flag is what tells later whether to lock again.
        const bool had_lock = f->lock_fd >= 0;
        f->CloseLock();
        changed = true;
        std::string failure;
        if (!f->modification_count || SaveBibFile(*f, &failure)) continue;
        // Closing it would lose the edits that could not be saved: the
        // file stays loaded, and the user reads why.
        if (had_lock) f->lock_fd = LockBibFile(f->path);
        AskUser(wxString::FromUTF8(failure + "\nThe file stays open with its changes."), "Closing BIB file",
                wxOK | wxICON_ERROR, panel);
        FileTable.push_back(std::move(f));
    }
    remembered.clear();
    if (changed && panel) {
        ReportMessage("Refresh List of Entries", nullptr);
        panel->Command(kIdRefill);
    }
    // A document without a bibliography Refkeep could load: the user may
    // start one here.
    if (panel && FileTable.empty() && !BasePath.empty()) {
        const std::string made = ChooseNewBibliography(panel, "This document has no bibliography file yet.",
                                                       "Starting a Bibliography",
                                                       missing.empty() ? BibliographyBeside(BasePath) : missing);
        // The nested command holds just this name. If it cannot be loaded either, the table is
        // still empty and the question comes again; an empty answer ends it.
        if (!made.empty()) ApplyCommand(QuotedToken(made), panel);
    }
}

// Without quotes NextToken would split "my refs.bib" into two tokens.
std::string QuotedToken(const std::string& name) { return '"' + name + '"'; }
