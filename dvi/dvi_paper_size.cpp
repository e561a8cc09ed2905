/*
 * Finds page sizes by walking DVI pages and parsing the specials met on the way. One path reads
 * papersize specials on page 0 and falls back to the installation's paper; the other reads
 * PostScript page sizes page by page and caches the answers in the document. Both reach the bytes
 * through a short-lived reader that picks the engine's buffer or the file, and both refuse sides
 * over the same limit.
 */
#include "dvi/dvi_paper_size.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dvi/dvi_document.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_source.h"

namespace {

// The pages of a document as they were scanned: the engine's buffer for a
// document the engine makes, else the file while it is still the version
// whose page offsets were read.
class ScannedPages {
public:
    explicit ScannedPages(const DVI_Document* document) : document_(document)
    {
        // With no document or an engine's one, fd_ stays -1 and no file is opened.
        if (!document || document->engine)
            return;
        fd_ = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
        // The page offsets belong to the scanned version; in a changed file they could point into
        // the middle of other data.
        if (fd_ >= 0 && DVI_Stamp_Of(fd_) != document->change_stamp) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ScannedPages()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ScannedPages(const ScannedPages&) = delete;
    ScannedPages& operator=(const ScannedPages&) = delete;

    // False when the page was not walked.
    bool walk(int page, const DVI_PageWalk& walk) const
    {
        // An offset of 0 is a page the engine has not made yet.
        if (!document_ || page < 0 || page >= document_->page_count ||
            page >= static_cast<int>(document_->page_offsets.size()) || document_->page_offsets[page] <= 0 ||
            (!document_->engine && fd_ < 0))
            return false;
        DVI_Source source;
        if (document_->engine)
            DVI_Source_Open_Engine(&source, document_->engine->buffer, document_->engine->get,
                                   document_->page_offsets[page]);
        else
            DVI_Source_Open_File(&source, fd_, document_->page_offsets[page]);
        // A walk that stops at damage still counts as done: the specials before that point have
        // already reached the handler, and the error text is dropped.
        std::string error;
        DVI_Walk_Page(&source, walk, &error);
        return true;
    }

private:
    const DVI_Document* document_;
    int fd_ = -1;
};

// What asks for the paper names itself in the warning.
bool within_limit(double width, double height, const char* asker, const std::string& text)
{
    // A side of exactly 14400 is still accepted.
    if (width <= PAPER_SIDE_LIMIT && height <= PAPER_SIDE_LIMIT)
        return true;
    DVI_Message(std::string("WARNING: ") + asker + " asks for a page larger than 200 inches a side: not taken: " +
                text.substr(0, 60));
    return false;
}

// The number at `at` (after blanks), as PostScript writes a real.
bool read_number(const std::string& text, size_t* at, double* value)
{
    *at = text.find_first_not_of(" \t\r\n", *at);
    if (*at == std::string::npos)
        return false;
    const char* start = text.c_str() + *at;
    char* end = nullptr;
    *value = std::strtod(start, &end);
    // strtod also accepts "inf" and "nan", which are no lengths.
    if (end == start || !std::isfinite(*value))
        return false;
    *at += static_cast<size_t>(end - start);
    return true;
}

}  // namespace

bool Paper_AskedBySpecial(const std::string& special, PaperSize* size)
{
    // dvips runs "ps:" and "ps::" specials as they stand; the PostScript of
    // figures and "\"" specials runs where setpagedevice does nothing.
    const size_t start = special.find_first_not_of(' ');
    // Comparing three characters lets "ps::" through as well.
    if (start == std::string::npos || special.compare(start, 3, "ps:") != 0)
        return false;
    bool asked = false;
    for (size_t device = special.find("setpagedevice", start); device != std::string::npos;
         device = special.find("setpagedevice", device + 1)) {
        // Searches backwards for the nearest key before this setpagedevice. In "ps: << /PageSize
        // [612 792] >> setpagedevice" the text after the key gives width 612 and height 792.
        const size_t key = special.rfind("/PageSize", device);
        if (key == std::string::npos || key < start)
            continue;
        size_t at = special.find_first_not_of(" \t\r\n", key + 9);
        double width = 0, height = 0;
        if (at == std::string::npos || special[at] != '[')
            continue;
        ++at;
        if (!read_number(special, &at, &width) || !read_number(special, &at, &height))
            continue;
        at = special.find_first_not_of(" \t\r\n", at);
        // The closing bracket must come before the operator, so an array that runs past it is not
        // taken.
        if (at == std::string::npos || special[at] != ']' || at > device || !(width > 0) || !(height > 0))
            continue;
        // A refused size leaves one accepted earlier in the same special in place.
        if (!within_limit(width, height, "The page's PostScript", special.substr(key)))
            continue;
        *size = PaperSize{width, height};
        asked = true;
    }
    return asked;
}

// Extends the cache from its last valid entry up to the wanted page, since each entry depends on
// the one before it. When the result is false, *size is left untouched.
bool Paper_AskedByPages(DVI_Document* document, int page, PaperSize* size)
{
    if (!document || page < 0 || page >= document->page_count ||
        page >= static_cast<int>(document->page_offsets.size()))
        return false;
    auto& known = document->asked_papers;
    if (document->asked_papers_stamp != document->change_stamp) {
        known.clear();
        document->asked_papers_stamp = document->change_stamp;
    }
    // Pages read before stay known while each is where it was read.
    size_t valid = 0;
    // Stops at the first entry whose offset differs; those after it go too, because their sizes
    // may have been inherited from it.
    while (valid < known.size() && valid <= static_cast<size_t>(page) &&
           known[valid].offset == document->page_offsets[valid])
        ++valid;
    known.resize(valid);
    // When the cache already covers the page, the null document keeps the file from being opened.
    const ScannedPages pages(known.size() <= static_cast<size_t>(page) ? document : nullptr);
    while (known.size() <= static_cast<size_t>(page)) {
        const int at = static_cast<int>(known.size());
        // Starting from the previous entry carries its size forward: if page 0 asks for 612 by 792
        // and page 1 for nothing, page 1 is also stored as 612 by 792.
        DVI_Document::AskedPaper entry = at > 0 ? known.back() : DVI_Document::AskedPaper{};
        entry.offset = document->page_offsets[at];
        DVI_PageWalk walk;
        walk.on_special = [&](int64_t, const std::string& text) {
            PaperSize asked;
            if (Paper_AskedBySpecial(text, &asked))
                entry = DVI_Document::AskedPaper{entry.offset, true, asked.width, asked.height};
        };
        // Nothing is stored for a page that could not be walked, so a later call tries it again.
        if (!pages.walk(at, walk))
            return false;
        known.push_back(entry);
    }
    const DVI_Document::AskedPaper& entry = known[static_cast<size_t>(page)];
    if (entry.asked)
        *size = PaperSize{entry.width, entry.height};
    return entry.asked;
}

PaperSize Paper_SizeOf(const DVI_Document* document)
{
    PaperSize size = Installation_Paper();
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t, const std::string& text) {
        size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos || text.compare(start, 10, "papersize=") != 0)
            return;
        const std::string value = text.substr(start + 10);
        const size_t comma = value.find(',');
        double width = 0, height = 0;
        // The first comma splits the value: "210mm,297mm" gives "210mm" and "297mm". Unless both
        // halves parse, the size found so far stays.
        if (comma == std::string::npos || !Paper_Dimension(value.substr(0, comma), &width) ||
            !Paper_Dimension(value.substr(comma + 1), &height))
            return;
        if (!within_limit(width, height, "The papersize special", value))
            return;
        size = PaperSize{width, height};
    };
    // The result of the walk can be ignored, as size already holds the installation's paper if
    // page 0 cannot be read.
    ScannedPages(document).walk(0, walk);
    return size;
}
