/*
 * Scans a DVI file from its preamble forward and keeps what is complete. Each page is walked to
 * its end before it enters the tables, and font definitions are collected during the walk. Only
 * then are the bytes loaded and trimmed to the last accepted position, and the colour state is
 * computed from the finished page table. The readers share one file descriptor, which stays open
 * until the colours are done.
 */
#include "platform/orvane/orvane_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_source.h"

namespace orvane {

namespace {

// fnt_def: k[n] c[4] s[4] d[4] a[1] l[1] n[a+l]; the opcode is read.
void read_font_def(int opcode, DVI_Source* source, std::map<int32_t, TeXFontInfo>* fonts)
{
    // The opcode gives the width of the font number: DVI_FNT_DEF1 has one byte, the opcode after
    // it two.
    int32_t number = static_cast<int32_t>(DVI_Get_Unsigned(source, opcode - DVI_FNT_DEF1 + 1));
    TeXFontInfo info{};
    info.checksum = DVI_Get_Unsigned(source, 4);
    info.scale = DVI_Get_Signed(source, 4);
    info.design_size = DVI_Get_Signed(source, 4);
    // The two lengths are those of the area and the name, which follow each other, so a font with
    // an area gets it as the front of its name.
    int length = DVI_Get_Byte(source);
    length += DVI_Get_Byte(source);
    std::string name;
    for (int i = 0; i < length && !source->at_end; ++i)
        name += static_cast<char>(DVI_Get_Byte(source));
    // The zeroed record and the spared last byte keep a longer name terminated.
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    (*fonts)[number] = info;
}

// Colour stacks and backgrounds need the pages before each page: the DVI
// reader's colour prescan walks them all.
void read_colors(int fd, DviImage* image)
{
    DVI_Document document;
    document.page_count = image->page_count();
    document.page_offsets.assign(image->offsets.begin(), image->offsets.end());
    DVI_Prescan_Colors(&document, fd);
    image->color_stacks = std::move(document.color_stacks);
    image->backgrounds = std::move(document.backgrounds);
}

}  // namespace

int32_t DviImage::page_end(int page) const
{
    // The last page has no following bop and relies on the bytes being trimmed to the pages. Any
    // nops between two pages count with the earlier one.
    return page + 1 < page_count() ? offsets[page + 1] : static_cast<int32_t>(bytes.size());
}

bool DviImage::same_page(const DviImage& other, int page) const
{
    // The offset must match too: when an earlier page grows, the pages behind it differ even if
    // their contents do not.
    if (page >= page_count() || page >= other.page_count() || offsets[page] != other.offsets[page])
        return false;
    int32_t end = page_end(page);
    // Equal ends are tested first, which keeps the comparison inside the other image's bytes.
    return end == other.page_end(page) &&
           std::equal(bytes.begin() + offsets[page], bytes.begin() + end, other.bytes.begin() + offsets[page]);
}

bool Read_Dvi_Image(const std::string& path, DviImage* image, std::string* error)
{
    *image = DviImage{};
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "no DVI file " + path;
        return false;
    }
    DVI_Source source;
    DVI_Source_Open_File(&source, fd, 0);
    // pre i[1] num[4] den[4] mag[4] k[1] x[k]
    if (DVI_Get_Byte(&source) != DVI_PRE || DVI_Get_Byte(&source) != DVI_ID_BYTE) {
        close(fd);
        *error = "no DVI preamble in " + path;
        return false;
    }
    image->num = DVI_Get_Unsigned(&source, 4);
    image->den = DVI_Get_Unsigned(&source, 4);
    image->mag = DVI_Get_Signed(&source, 4);
    DVI_Skip(&source, DVI_Get_Byte(&source));
    // One test after the last field covers the whole preamble.
    if (source.at_end) {
        close(fd);
        *error = "DVI preamble cut short in " + path;
        return false;
    }
    // `end` marks the byte after the last accepted item. It moves past nops and complete pages
    // only, so a failed page leaves it where it was.
    int64_t end = DVI_Tell(&source);
    DVI_PageWalk walk;
    walk.on_font_def = [image](int opcode, DVI_Source* from) { read_font_def(opcode, from, &image->fonts); };
    std::string page_error;
    for (;;) {
        int64_t start = DVI_Tell(&source);
        int opcode = DVI_Get_Byte(&source);
        if (opcode == DVI_NOP) {
            end = start + 1;
            continue;
        }
        if (opcode != DVI_BOP)
            break;  // the postamble, or the end of a file cut short
        // The opcode has been consumed, so the source is set back for the walk to start at the bop
        // itself.
        DVI_Source_Open_File(&source, fd, start);
        int32_t count0 = 0;
        {
            // A second source reads the first count, just behind the opcode, and leaves the page's
            // source at the bop.
            DVI_Source counts;
            DVI_Source_Open_File(&counts, fd, start + 1);
            count0 = DVI_Get_Signed(&counts, 4);
        }
        if (!DVI_Walk_Page(&source, walk, &page_error))
            break;  // a page cut short is not a page yet
        image->offsets.push_back(static_cast<int32_t>(start));
        image->count0.push_back(count0);
        end = DVI_Tell(&source);
    }
    std::ifstream in(path, std::ios::binary);
    image->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Drops the postamble or a half-written page. The minimum keeps resize from padding the image
    // with zeros if fewer bytes were read.
    image->bytes.resize(std::min<size_t>(image->bytes.size(), static_cast<size_t>(end)));
    // Needs the complete offset table, hence after the loop, and the descriptor still open.
    read_colors(fd, image);
    close(fd);
    return true;
}

}  // namespace orvane
