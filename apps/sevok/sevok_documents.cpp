/*
 * Puts the viewer's rules for paths in front of the core's document cache and rescans a cached
 * document whose file changed. Callers read the outcome from the document's state, and from
 * dvi_reload's result whether to drop their cached pages.
 */
#include "apps/sevok/sevok_documents.h"

#include <fcntl.h>
#include <unistd.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_reader.h"

namespace sevok {

namespace {

// The colour pass runs only when the first pass succeeded.
bool prescan(DVI_Document* document, int fd)
{
    return DVI_Prescan(document, fd) && DVI_Prescan_Colors(document, fd);
}

}  // namespace

DVI_Document* Open_DVI_Document(const std::string& path, DVI_Document* current, int engine_flag)
{
    std::string name = path;
    if (engine_flag == 0 && !name.empty() && name[0] == '*') {
        engine_flag = 1;
        name.erase(0, 1);
    }
    // Measured after the '*' is gone: 255 characters pass, 256 are refused.
    if (engine_flag != 0 || name.size() > DVI_PATH_LIMIT)
        return nullptr;
    // The leading :: names the core's function, not this one.
    DVI_Document* document = ::Open_DVI_Document(name, current);
    // The document's path can be longer than the name given, so the limit is checked again.
    if (document && document->path.size() > DVI_PATH_LIMIT)
        return nullptr;
    return document;
}

int dvi_reload(DVI_Document* document)
{
    if (!document)
        return 0;
    DVI_ChangeStamp stamp = DVI_Stamp_Of_Path(document->path);
    // A negative size means the file is gone; the document and its state stay untouched.
    if (stamp.size < 0)
        return 0;
    if (stamp == document->change_stamp) {
        DVI_Message("INFO: Already opened document: " + document->path);
        document->state = 3;
        return 0;
    }
    DVI_Message("INFO: Rescan Cached document: " + document->path);
    int fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        DVI_Message("ERROR: dvi_reload can't open to rescan file: " + document->path);
        document->state = 1;
        return 1;
    }
    const bool read = prescan(document, fd);
    close(fd);
    if (!read) {
        // TeX is still writing it: the pages of the last whole version stay
        // until the file reads whole.
        DVI_Message("WARNING: DVI file is not complete, the old pages stay: " + document->path);
        return 0;
    }
    document->state = 1;
    return 1;
}

}  // namespace sevok
