// The preamble at the start of a DVI file and the postamble found from its
// end (DVI format: post_post, q[4], id byte, then four to seven 223 bytes).
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_reader.h"

namespace {

// The trailing window searched for the 223 fill: the fill is at most seven
// bytes, but a few hundred bytes of trailing garbage are tolerated.
constexpr int POSTAMBLE_WINDOW = 516;
constexpr int MIN_FILL_RUN = 4;

bool read_at(int fd, int64_t offset, uint8_t* bytes, size_t count)
{
    return offset >= 0 && pread(fd, bytes, count, offset) == static_cast<ssize_t>(count);
}

// The file offset of the id byte before the last run of at least four 223
// bytes, or -1.
int64_t find_id_byte(int fd, int64_t file_size)
{
    int window = static_cast<int>(std::min<int64_t>(POSTAMBLE_WINDOW, file_size));
    int64_t window_start = file_size - window;
    uint8_t bytes[POSTAMBLE_WINDOW];
    if (!read_at(fd, window_start, bytes, window))
        return -1;
    int i = window - 1;
    for (;;) {
        while (i >= 0 && bytes[i] != DVI_FILL)
            --i;
        if (i < 0)
            return -1;
        int run_end = i;
        while (i >= 0 && bytes[i] == DVI_FILL)
            --i;
        if (run_end - i >= MIN_FILL_RUN)
            break;
    }
    if (i >= 0)
        return window_start + i;
    // The whole window was fill: step back through the file, a window at a
    // time, to the last byte that is not fill.
    for (int64_t end = window_start; end > 0;) {
        int64_t start = std::max<int64_t>(0, end - POSTAMBLE_WINDOW);
        int count = static_cast<int>(end - start);
        if (!read_at(fd, start, bytes, count))
            return -1;
        for (int k = count - 1; k >= 0; --k)
            if (bytes[k] != DVI_FILL)
                return start + k;
        end = start;
    }
    return -1;
}

}  // namespace

int Read_Preamble(int fd, DVI_Document* document)
{
    DVI_Source source;
    DVI_Source_Open_File(&source, fd, 0);
    if (DVI_Get_Byte(&source) != DVI_PRE) {
        DVI_Message("ERROR: DVI file doesn't start with preamble.");
        return 0;
    }
    if (DVI_Get_Byte(&source) != DVI_ID_BYTE) {
        DVI_Message("ERROR: Bad version of DVI-file for me.");
        return 0;
    }
    document->num = DVI_Get_Unsigned(&source, 4);
    document->den = DVI_Get_Unsigned(&source, 4);
    document->mag = DVI_Get_Signed(&source, 4);
    document->mag_factor = document->mag / 1000.0;
    int length = DVI_Get_Byte(&source);
    std::string comment;
    for (int i = 0; i < length; ++i) {
        int byte = DVI_Get_Byte(&source);
        if (byte < 0)
            break;
        comment.push_back(static_cast<char>(byte));
    }
    if (source.at_end) {
        DVI_Message("ERROR: DVI file ends inside its preamble.");
        return 0;
    }
    document->comment = comment;
    // Colours and backgrounds of an earlier scan are rebuilt by rendering.
    document->color_stacks.clear();
    document->backgrounds.clear();
    return 1;
}

int64_t Read_Postamble(int fd, DVI_Document* document)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        DVI_Message("ERROR: DVI file corrupted");
        return 0;
    }
    int64_t id_offset = find_id_byte(fd, info.st_size);
    if (id_offset < 4) {
        DVI_Message("ERROR: DVI file corrupted");
        return 0;
    }
    uint8_t tail[5];
    if (!read_at(fd, id_offset - 4, tail, 5)) {
        DVI_Message("ERROR: DVI file corrupted");
        return 0;
    }
    if (tail[4] != DVI_ID_BYTE)
        DVI_Message("ERROR: Wrong version of DVI output in postamble.");
    int64_t post = (int64_t(tail[0]) << 24) | (tail[1] << 16) | (tail[2] << 8) | tail[3];
    document->postamble_offset = post;

    DVI_Source source;
    DVI_Source_Open_File(&source, fd, post);
    if (post >= id_offset || DVI_Get_Byte(&source) != DVI_POST) {
        DVI_Message("ERROR: Postamble doesn't begin with POST");
        return 0;
    }
    int64_t last_bop = DVI_Get_Signed(&source, 4);
    uint32_t num = DVI_Get_Unsigned(&source, 4);
    uint32_t den = DVI_Get_Unsigned(&source, 4);
    int32_t mag = DVI_Get_Signed(&source, 4);
    if (num != document->num || den != document->den || mag != document->mag) {
        DVI_Message("ERROR: Postamble doesn't match preamble");
        return 0;
    }
    document->max_height_depth = DVI_Get_Unsigned(&source, 4);
    document->max_width = DVI_Get_Unsigned(&source, 4);
    document->max_stack_depth = static_cast<int>(DVI_Get_Unsigned(&source, 2));
    document->page_count = static_cast<int>(DVI_Get_Unsigned(&source, 2));
    if (source.at_end) {
        DVI_Message("ERROR: DVI file corrupted");
        return 0;
    }
    if (last_bop <= 0 || last_bop >= post) {
        // Also covers a document without pages (last bop -1).
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: Bad last page pointer %lld in postamble",
                      static_cast<long long>(last_bop));
        DVI_Message(text);
        return 0;
    }
    return last_bop;
}
