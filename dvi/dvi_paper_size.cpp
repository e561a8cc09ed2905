#include "dvi/dvi_paper_size.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "dvi/dvi_document.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_source.h"

PaperSize Paper_SizeOf(const DVI_Document* document)
{
    PaperSize size = Installation_Paper();
    // An offset of 0 is a first page the engine has not made yet.
    if (!document || document->page_offsets.empty() || document->page_offsets[0] <= 0)
        return size;
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t, const std::string& text) {
        size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos || text.compare(start, 10, "papersize=") != 0)
            return;
        const std::string value = text.substr(start + 10);
        const size_t comma = value.find(',');
        double width = 0, height = 0;
        if (comma == std::string::npos || !Paper_Dimension(value.substr(0, comma), &width) ||
            !Paper_Dimension(value.substr(comma + 1), &height))
            return;
        if (width > PAPER_SIDE_LIMIT || height > PAPER_SIDE_LIMIT) {
            DVI_Message("WARNING: The papersize special asks for a page larger than 200 inches a side: not taken: " +
                        value.substr(0, 60));
            return;
        }
        size = PaperSize{width, height};
    };
    DVI_Source source;
    std::string error;
    if (document->engine) {
        DVI_Source_Open_Engine(&source, document->engine->buffer, document->engine->get, document->page_offsets[0]);
        DVI_Walk_Page(&source, walk, &error);
        return size;
    }
    const int fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return size;
    // The page offset belongs to the version of the file that was scanned.
    if (DVI_Stamp_Of(fd) == document->change_stamp) {
        DVI_Source_Open_File(&source, fd, document->page_offsets[0]);
        DVI_Walk_Page(&source, walk, &error);
    }
    close(fd);
    return size;
}
