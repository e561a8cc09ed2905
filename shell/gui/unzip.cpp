#include "shell/gui/unzip.h"

#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/url.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "lokadis/lokadis.h"
#include "platform/durable_write.h"
#include "shell/shell_post.h"

namespace {

// The destination of an entry; the entry's name comes from the archive and
// must not lead outside the folder, so ".." parts and a leading '/' are
// dropped.
std::string destination(const std::string& folder, const std::string& entry, bool flat) {
    std::string name = entry;
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    if (flat) name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    std::string cleaned;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") cleaned += (cleaned.empty() ? "" : "/") + part;
        start = end + 1;
    }
    std::string out = folder;
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    return out + cleaned;
}

// The bytes a stream gathered, written to path whole.
bool write_whole(const std::string& path, const wxMemoryOutputStream& bytes) {
    std::string text(bytes.GetLength(), '\0');
    bytes.CopyTo(text.data(), text.size());
    return pellix::platform::durable_write_file(path, text, pellix::platform::target_file_mode(path), ".unzip-");
}

}  // namespace

int wxUnzip(const char* archive, const char* folder, int flags) {
    // Failures are told by the result and the messages here, never by a
    // toolkit box that waits for a click.
    wxLogNull quiet;
    wxFFileInputStream file(wxString::FromUTF8(archive), "rb");
    if (!file.IsOk()) return 0;
    wxZipInputStream zip(file);
    int entries = 0;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        ++entries;
        const std::string target =
            destination(folder, entry->GetInternalName().utf8_string(), (flags & 1) != 0);
        Shell_Post("INFO: wxUnzip file: ", target.c_str(), LKD_KIND_RUN);
        const wxString path = wxString::FromUTF8(target);
        if (entry->IsDir()) {
            wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL);
            continue;
        }
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0777, wxPATH_MKDIR_FULL);
        wxMemoryOutputStream bytes;
        bytes.Write(zip);
        if (!write_whole(target, bytes)) Shell_Post("ERROR: wxUnzip can't write file ", target.c_str(), LKD_KIND_ERROR);
    }
    return entries;
}

int wxGet(const char* url, const char* file) {
    wxLogNull quiet;
    wxURL source(wxString::FromUTF8(url));
    if (source.GetError() != wxURL_NOERR) {
        Shell_Post("ERROR: wxGet can't initialize - ", url, LKD_KIND_ERROR);
        return 0;
    }
    std::unique_ptr<wxInputStream> in{source.GetInputStream()};
    if (!in) {
        Shell_Post("ERROR: wxGet can't initialize stream for ", url, LKD_KIND_ERROR);
        return 0;
    }
    // A download that did not reach the file is a failure: the script
    // would go on with an old or missing file.
    wxMemoryOutputStream bytes;
    bytes.Write(*in);
    const bool read_whole = in->GetLastError() == wxSTREAM_NO_ERROR || in->GetLastError() == wxSTREAM_EOF;
    if (!read_whole) {
        Shell_Post("ERROR: wxGet can't read all of ", url, LKD_KIND_ERROR);
        return 0;
    }
    if (!write_whole(file, bytes)) {
        Shell_Post("ERROR: wxGet can't create file ", file, LKD_KIND_ERROR);
        return 0;
    }
    return 1;
}
