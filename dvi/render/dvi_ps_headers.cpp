#include "dvi/render/dvi_ps_headers.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/file_gate.h"
#include "ps/names.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"

namespace {

// dvips's own prologs, whose procedures the DVI prolog defines itself.
const char* const PROLOG_HEADERS[] = {"tex.pro", "texc.pro", "texps.pro", "special.pro", "color.pro",
                                      "finclude.pro"};

// dvips's headers are prologs and fonts of a few hundred kilobytes; a
// header file far larger (a sparse file of zeros) is not a header, and it
// would be read again with every page.
constexpr off_t HEADER_SIZE_LIMIT = 64L << 20;

// Header names come from the document: only what it may read is looked at.
bool is_file(const std::string& path)
{
    return PS_DocumentFileReadable(path);
}

bool too_large(const std::string& path)
{
    struct stat st;
    return PS_DocumentStat(path, &st) != 0 || st.st_size > HEADER_SIZE_LIMIT;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string find_header(const std::string& name, const std::string& dvi_folder)
{
    // A name with a command is not a header.
    if (name.empty() || name[0] == '`' || name[0] == '|')
        return "";
    if (name[0] == '/')
        return is_file(name) ? name : "";
    if (is_file(dvi_folder + "/" + name))
        return dvi_folder + "/" + name;
    for (const char* type : {"dvips", "tex"})
        if (const char* found = LKDearch(type, name.c_str()))
            return found;
    return "";
}

// Runs a header's text, or its file (read as it runs) when text is none.
// dvips puts a header file at the top level of its PostScript, where
// userdict is the current dictionary: what the header defines (a
// bop-hook, its own dictionary) goes there. The page's dictionaries are
// as they were after it, whatever it began or ended.
bool run_document_text(const char* text, const std::string& what, const std::string& path = "")
{
    const std::vector<PSDict*> page_dictionaries(PS_dictstack, PS_dictstack + PS_dictcount);
    const int safe = PS_BeginDocument();
    const int content = PS_BeginContent();
    int32_t error = 0;
    if (text) {
        error = PS_runstring(text);
    } else {
        error = PS_begin(PS_userdict);
        if (!error)
            error = PS_runfile(path.c_str());
    }
    PS_EndContent(content);
    PS_EndDocument(safe);
    while (PS_dictcount > static_cast<int>(page_dictionaries.size()))
        PS_end();
    while (PS_dictcount < static_cast<int>(page_dictionaries.size()))
        PS_begin(page_dictionaries[static_cast<size_t>(PS_dictcount)]);
    if (error)
        DVI_Message("ERROR: " + std::string(PS_namestring(error)) + " in the header " + what);
    return error == 0;
}

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ';');) {
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos)
            names.push_back(name.substr(first, last - first + 1));
    }
    return names;
}

}  // namespace

int DVI_PS_Run_Headers(DVI_Document* document)
{
    if (!document || document->page_offsets.empty())
        return 0;
    // The engine's first page may change under the same document; a
    // file's changes only with a new version of the file.
    const bool walked = !document->engine && document->headers_walked &&
                        document->headers_stamp == document->change_stamp;
    if (!walked && DVI_Scan_Page(document, 0, DVI_SCAN_PRESCAN) == 1 && !document->engine) {
        document->headers_walked = true;
        document->headers_stamp = document->change_stamp;
    }
    const std::string dvi_folder = folder_of(document->path);
    int ran = 0;
    for (const std::string& name : split(document->header)) {
        bool builtin = false;
        for (const char* prolog : PROLOG_HEADERS)
            builtin = builtin || name == prolog;
        if (builtin)
            continue;
        // A header named by its full path is looked at only inside the
        // document's reach.
        if (name[0] == '/' && PS_DocumentFileGate(name, PSFileUse::probe)) {
            DVI_Message("ERROR: The header file " + name + " lies outside the document's folder and the TeX tree: not read");
            continue;
        }
        const std::string path = find_header(name, dvi_folder);
        if (path.empty()) {
            DVI_Message("ERROR: Can't find the header file: " + name);
            continue;
        }
        // Headers are document content: they read what the safe mode lets
        // the document read (the TeX tree, the document's folder).
        const int safe = PS_BeginDocument();
        const int32_t refused = PS_SafeReadCheck(path.c_str());
        PS_EndDocument(safe);
        if (refused) {
            DVI_Message("ERROR: The header file " + name + " lies outside the document's folder and the TeX tree: not read");
            continue;
        }
        if (too_large(path)) {
            DVI_Message("ERROR: The header file " + name + " is larger than " +
                        std::to_string(HEADER_SIZE_LIMIT >> 20) + " MB: not read");
            continue;
        }
        ran += run_document_text(nullptr, name, path);
    }
    const std::vector<std::string>& literal = document->literal_headers;
    for (auto header = literal.rbegin(); header != literal.rend(); ++header) {
        const std::string text = !header->empty() && (*header)[0] == '!' ? header->substr(1) : *header;
        // As dvips runs them: inside the dictionary of special procedures.
        ran += run_document_text(("SDict begin\n" + text + "\nend").c_str(), "\"!" + text.substr(0, 40) + "\"");
    }
    return ran;
}
