/*
 * Takes a string of bracketed viewer commands apart and turns it into starts of the desktop's PDF
 * viewer. Parse_Acrobat_Commands yields verbs with arguments; DDEAcrobat_Execute sorts the verbs
 * into opening, closing and unknown ones, collects the documents to show, looks up the viewer and
 * starts it once per document. Nothing is started unless the whole string was understood, and each
 * way out posts its reason or has its own result code.
 */
#include "shell/pswin/dde_acrobat.h"

#include <algorithm>

#include "platform/process.h"
#include "ps/message.h"
#include "shell/pswin/pdf_viewer.h"

namespace {

// Commands whose first argument is a document to show.
const char* const opening_verbs[] = {"DocOpen", "FileOpen", "FileOpenEx", "DocGoTo", "DocGoToNameDest",
                                     "DocPageGoTo", "DocZoomTo", "DocFind"};
// Commands that close documents or the viewer. On Windows a prolog closes
// the document before it writes the file again, because the viewer holds
// it locked; no viewer locks files here, so they are done at once.
const char* const closing_verbs[] = {"DocClose", "CloseAllDocs", "AppExit", "AppHide", "FileClose"};

bool listed(const std::string& verb, const char* const* verbs, size_t n) {
    return std::any_of(verbs, verbs + n, [&](const char* v) { return verb == v; });
}

void skip_blanks(const std::string& text, size_t* at) {
    while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t' || text[*at] == '\r' || text[*at] == '\n'))
        ++*at;
}

// One argument at *at: a double-quoted string ("" inside is a quote) or
// the text up to the next ',' or ')'.
bool parse_argument(const std::string& text, size_t* at, std::string* arg) {
    skip_blanks(text, at);
    if (*at < text.size() && text[*at] == '"') {
        // The doubled quote moves the index twice, so "say ""hi""" gives say "hi".
        for (++*at; *at < text.size(); ++*at) {
            if (text[*at] != '"') {
                *arg += text[*at];
            } else if (*at + 1 < text.size() && text[*at + 1] == '"') {
                *arg += '"';
                ++*at;
            } else {
                ++*at;
                return true;
            }
        }
        // The text ended inside the quotes.
        return false;
    }
    // The index is left on the ',' or ')', from which the caller tells whether another argument
    // follows.
    const size_t end = text.find_first_of(",)", *at);
    if (end == std::string::npos) return false;
    *arg = text.substr(*at, end - *at);
    while (!arg->empty() && (arg->back() == ' ' || arg->back() == '\t')) arg->pop_back();
    *at = end;
    return true;
}

// Done before documents are compared, so a\x.pdf and a/x.pdf count as one.
std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

// Commands read before a syntax error stay in the list, so a caller must heed the result and not
// just the list.
bool Parse_Acrobat_Commands(const std::string& text, std::vector<AcrobatCommand>* commands) {
    size_t at = 0;
    while (skip_blanks(text, &at), at < text.size()) {
        if (text[at] != '[') return false;
        AcrobatCommand command;
        const size_t open = text.find('(', at);
        if (open == std::string::npos) return false;
        // For [DocOpen( with the bracket at 0 the parenthesis is at 8, so 7 characters from 1 on
        // are the verb.
        command.verb = text.substr(at + 1, open - at - 1);
        at = open + 1;
        skip_blanks(text, &at);
        // An empty pair of parentheses is valid and gives no arguments.
        if (at < text.size() && text[at] != ')') {
            while (true) {
                std::string arg;
                if (!parse_argument(text, &at, &arg)) return false;
                command.args.push_back(arg);
                skip_blanks(text, &at);
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                break;
            }
        }
        if (at >= text.size() || text[at] != ')') return false;
        ++at;
        skip_blanks(text, &at);
        if (at >= text.size() || text[at] != ']') return false;
        ++at;
        if (command.verb.empty()) return false;
        commands->push_back(command);
    }
    // Empty or blank text holds no command and counts as not understood.
    return !commands->empty();
}

int DDEAcrobat_Execute(const char* command, bool may_launch) {
    PS_Message("acrobat DDE: ", command);
    std::vector<AcrobatCommand> commands;
    std::vector<std::string> documents;
    // The loop below can turn this to false but never back to true, so a syntax error outlasts the
    // valid commands before it.
    bool understood = Parse_Acrobat_Commands(command, &commands);
    for (const AcrobatCommand& c : commands) {
        // An opening verb without arguments names no document and falls through to the unknown
        // ones.
        if (listed(c.verb, opening_verbs, std::size(opening_verbs)) && !c.args.empty()) {
            const std::string document = with_slashes(c.args[0]);
            // [DocOpen("a.pdf")][DocGoTo("a.pdf", 3)] starts one viewer, not two; the page number
            // is not passed on.
            if (std::find(documents.begin(), documents.end(), document) == documents.end())
                documents.push_back(document);
        } else if (!listed(c.verb, closing_verbs, std::size(closing_verbs))) {
            understood = false;
        }
    }
    if (!understood) {
        PS_Message("ERROR: Unable to establish DDE connection for: ", command);
        return DDE_ACROBAT_ERROR;
    }

    const PdfViewer viewer = Find_PDF_Viewer();
    if (viewer.entry_path.empty()) {
        PS_Message("WARNING: ", "No connection, then no Acrobat opened (?)");
        return DDE_ACROBAT_NO_CONNECTION;
    }
    if (!viewer.views_pdf) {
        PS_Message("WARNING: PDF is associated with no Acrobat: ", viewer.id.c_str());
        return DDE_ACROBAT_NOT_A_VIEWER;
    }
    // Nothing but closing commands was given, so may_launch does not matter.
    if (documents.empty()) return DDE_ACROBAT_DONE;
    // There is no link to a viewer that already runs: showing a document
    // means starting the viewer on it, which the caller must allow.
    if (!may_launch) {
        PS_Message("WARNING: ", "No connection, then no Acrobat opened (?)");
        return DDE_ACROBAT_NO_CONNECTION;
    }
    // The first failed start ends the loop; viewers started before it keep running.
    for (const std::string& document : documents) {
        const std::vector<std::string> argv = Viewer_Command(viewer, document);
        PS_Message("Launch: ", argv.empty() ? viewer.id.c_str() : argv[0].c_str());
        if (argv.empty() || !pellix::platform::start_detached(argv)) {
            PS_Message("WARNING: ", "No connection, then no Acrobat opened (?)");
            return DDE_ACROBAT_NO_CONNECTION;
        }
    }
    return DDE_ACROBAT_DONE;
}
