/*
 * Opens a document reference: splits it into file and parameters, finds or downloads the file,
 * then starts something that shows it. OpenDocument leads; resolve turns a relative name into a
 * path, and an empty path means a failure that it has already reported. A reader is chosen in
 * steps, from the help viewer over Acrobat and the template of the private INI to the system's own
 * choice, where an empty command passes the turn on. Programs that show documents start through
 * the launcher of OpenContext, whose callbacks may be unset.
 */
#include "apps/guidara/open_document.h"

#include "apps/guidara/document_spec.h"
#include "apps/guidara/downloader.h"
#include "apps/guidara/local_copy.h"
#include "apps/guidara/reader_template.h"
#include "apps/guidara/report.h"
#include "apps/guidara/text_compare.h"
#include "platform/ini.h"

#include <unistd.h>

namespace guidara {
namespace {

// Returns no result: resolve tests the local file afterwards, which covers a download that never
// started as well as one that broke off. The name is escaped for the URL but stays plain in the
// local path.
void download(const OpenContext& context, const std::string& file, const std::string& local) {
    std::string server = DocumentServer();
    std::string line = FetchyCommandLine(context.fetchy, context.window, local, server + "/" + UrlPath(file));
    ReportMessage("Document Server: ", server.c_str());
    ReportMessage("Downloading file: ", local.c_str());
    // Fetchy's output file needs its folders to exist before the process starts.
    MakeFolders(local);
    auto process = LaunchDownloader(line);
    // Leaves before the dialog is disabled, so nothing has to be undone.
    if (!process)
        return;
    ReportMessage("INFO: Waiting ", "Process+MSG");
    // The windows stay alive during the wait, so the dialog is disabled to keep it from taking
    // input meanwhile. It is enabled again whatever the exit code was.
    if (context.enable_dialog)
        context.enable_dialog(false);
    WaitForDownloader(*process);
    if (context.enable_dialog)
        context.enable_dialog(true);
    ReportMessage("INFO: Task comleted.... ", "Closing handles...");
}

// Whether a relative name climbs out of the folder it is taken in: such a
// name from a damaged index or keyword file would have Fetchy write over
// files outside the download folder.
bool climbs_out(const std::string& file) {
    // Whole parts between slashes are compared, so "../x" and "a/../b" climb out while "a..b/c"
    // does not. The last part ends at the size of the name, and start then passes the size and
    // ends the loop.
    for (std::size_t start = 0; start <= file.size();) {
        std::size_t end = file.find('/', start);
        if (end == std::string::npos)
            end = file.size();
        if (file.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A manual that lies in a folder of the documentation's search path but
// that the tree's file database does not list (TeX Live's ls-R leaves out
// most documentation folders): its path, or "" when no folder holds it.
std::string lying_unlisted(const std::string& file) {
    const char* value = LKDValue("LKD", "TeX system documentation");
    if (!value || file.empty() || climbs_out(file))
        return {};
    const std::string elements = LKDFind(("?" "?<" + std::string(value) + ">").c_str());
    if (elements.empty() || elements[0] == '[')
        return {};
    for (std::size_t start = 0; start < elements.size();) {
        std::size_t end = elements.find(';', start);
        if (end == std::string::npos)
            end = elements.size();
        std::string folder = elements.substr(start, end - start);
        start = end + 1;
        // "!!/usr/doc//" becomes "/usr/doc": the marks of a TeX search path are not part of the
        // folder's name. An element of nothing but '!' or '/' becomes empty and is skipped.
        folder.erase(0, folder.find_first_not_of('!'));
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        if (folder.empty())
            continue;
        // The name is tried directly in the folder; subfolders are not searched, even where the
        // element ended in "//".
        const std::string path = folder + "/" + file;
        // Asks for existence alone, so that resolve reports a file it may not read instead of
        // downloading another copy.
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return {};
}

// The full path of a relative document: installed, or downloaded into the
// local folder. Empty (after a report) when it is not to be had.
std::string resolve(const OpenContext& context, const std::string& file, const std::string& reference) {
    // The tree's file database is asked first, the folders themselves only when it does not list
    // the file.
    const char* listed = LKDearch("TeX system documentation", file.c_str());
    const std::string installed = listed ? std::string(listed) : lying_unlisted(file);
    if (!installed.empty()) {
        const std::string& path = installed;
        // An installed but unreadable document ends the search here; no download takes its place.
        if (access(path.c_str(), R_OK) != 0) {
            ReportMessage("ERROR: Not accessible the document: ", path.c_str());
            return {};
        }
        ReportMessage("Openning document file: ", path.c_str());
        return path;
    }
    // Has to come before the name is joined to the download folder, where ".." would lead out of
    // it.
    if (climbs_out(file)) {
        ReportMessage("ERROR: Document name leaves the download folder: ", file.c_str());
        return {};
    }
    std::string folder = DownloadFolder();
    std::string local = folder + file;
    // A complete copy from an earlier download is used without asking the server again.
    if (folder.empty())
        ReportMessage("ERROR: No download folder: VARTEX is not set");
    else if (!IsCompletePdf(local))
        download(context, file, local);
    // The same test as before the download now decides whether it succeeded.
    if (folder.empty() || !IsCompletePdf(local)) {
        if (context.show_failure)
            context.show_failure("Can't download document file '" + reference + "'\nfrom document server '" +
                                    DocumentServer() + "'\n\nIt is probably internet error. Try later.");
        ReportMessage("ERROR: Not accessible the document: ", reference.c_str());
        return {};
    }
    ReportMessage("Openning document file: ", local.c_str());
    return local;
}

// The Acrobat reader opens a named destination with /A; other readers get
// no command here.
std::string acrobat_command(const OpenContext& context, const std::string& path, const std::string& parameters) {
    std::string reader = context.launcher.find_executable(path);
    if (reader.empty())
        return {};
    ReportMessage("PDF Reader: ", reader.c_str());
    // An empty answer sends OpenDocument on to the template of the private INI.
    if (!ContainsNoCase(reader, "acro"))
        return {};
    // The destination is the first word of the parameters: "section.2 zoom" passes "section.2".
    // Without a blank the whole text is taken.
    return "\"" + reader + "\" /A \"" + parameters.substr(0, parameters.find(' ')) + "\" \"" + path + "\"";
}

}  // namespace

int OpenDocument(const OpenContext& context, const std::string& reference, const char* parameters) {
    ReportMessage("Open document: ", reference.c_str());
    DocumentSpec spec = SplitDocumentReference(reference, parameters);
    std::string extension = FileExtension(spec.file);
    // The extension chooses the reader, so a name without one is refused before anything is looked
    // up or downloaded.
    if (extension.empty()) {
        ReportMessage("ERROR: undefined type of file: ", reference.c_str());
        return 0;
    }
    // An absolute path is used as it is, with no search and no download.
    std::string path = IsAbsolutePath(spec.file) ? spec.file : resolve(context, spec.file, reference);
    if (path.empty())
        return 0;

    if (EqualNoCase(extension, "HLP")) {
        ReportMessage("Launch WinHelp on: ", path.c_str());
        context.launcher.help(path, spec.parameters);
        return 1;
    }
    std::string command;
    // A PDF without parameters has no destination to pass and goes straight to the template.
    if (EqualNoCase(extension, "PDF") && !spec.parameters.empty())
        command = acrobat_command(context, path, spec.parameters);
    if (command.empty()) {
        std::string reader_template =
            pellix::platform::ini_value(context.settings.private_ini, "Extensions", extension.c_str()).value_or("");
        // Templates are at most 63 characters, as the table was made for.
        if (reader_template.size() > 63)
            reader_template.resize(63);
        // A missing or empty template leaves command empty, which leads to shell_open below.
        if (!reader_template.empty())
            command = ExpandReaderTemplate(reader_template, context.settings.root, path, spec.parameters);
    }
    if (command.empty()) {
        // The limit is the same as for run below: 31 and less is a failure, 32 and more a success.
        if (context.launcher.shell_open(path, spec.parameters) <= 31) {
            ReportMessage("ERROR: undefined method to open document file: ", path.c_str());
            if (context.show_failure)
                context.show_failure("There is no program on this computer that shows documents of type ." +
                                     extension + ":\n" + path +
                                     "\n\nInstall a viewer for this type of document (for PDF files, for "
                                     "example, evince or okular) and try again.");
            return 0;
        }
        return 1;
    }
    ReportMessage("Run: ", command.c_str());
    int code = context.launcher.run(command);
    // A reader that fails to start ends the attempt; shell_open is not tried after it.
    if (code < 32) {
        ReportMessage("WARNING: execution failed with error code=", std::to_string(code).c_str());
        if (context.show_failure)
            context.show_failure("The reader for this document could not be started:\n" + command);
        return 0;
    }
    return 1;
}

}  // namespace guidara
