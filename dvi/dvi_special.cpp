// Fetching the text of one special again by the offset of its opcode:
// source synchronisation and link hit tests keep only that offset.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"

namespace {

int copy_special(DVI_Source* source, char* buffer, int size)
{
    int opcode = DVI_Get_Byte(source);
    if (opcode < DVI_XXX1 || opcode > DVI_XXX4)
        return 0;
    std::string text = DVI_Read_Special_Text(source, opcode);
    // The data ended before the length it promised (an engine that hands
    // out fewer bytes than its total).
    if (source->at_end)
        return 0;
    size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return 1;
}

}  // namespace

int DVI_Read_Special(DVI_Document* document, int64_t offset, char* buffer, int size)
{
    if (size < 1 || offset < 0)
        return 0;
    DVI_Source source;
    if (document->engine) {
        DVI_Source_Open_Engine(&source, document->engine->buffer, document->engine->get, offset);
        return copy_special(&source, buffer, size);
    }
    int fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int result = 0;
    // The offset belongs to the version of the file that was scanned.
    if (DVI_Stamp_Of(fd) == document->change_stamp) {
        DVI_Source_Open_File(&source, fd, offset);
        result = copy_special(&source, buffer, size);
    }
    close(fd);
    return result;
}

std::string DVI_Directory(const DVI_Document* document)
{
    size_t slash = document->path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return document->path.substr(0, slash + 1);
}
