// dvi_bench FILE.dvi [FONT.pk]: how long the reader takes to prescan a DVI
// file and walk all its pages, and the PK decoder to decode every glyph of
// a PK font. Run by hand; compare with `time dvitype -output-level=0` and
// `time pktype` on the same files.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/pk_glyph.h"

namespace {

using Clock = std::chrono::steady_clock;

// The duration is held in a double, so parts of a millisecond survive; the steady clock keeps
// changes of the system time out of the result.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each round opens the file and prescans it into a fresh document, so the printed mean includes
// the open and close as well as the page walks.
void bench_dvi(const char* path)
{
    const int rounds = 20;
    int pages = 0;
    size_t specials = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        int fd = open(path, O_RDONLY);
        DVI_Document document;
        document.path = path;
        if (fd < 0 || !DVI_Prescan(&document, fd)) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return;
        }
        DVI_PageWalk walk;
        walk.on_special = [&](int64_t, const std::string&) { ++specials; };
        for (int page = 0; page < document.page_count; ++page) {
            DVI_Source source;
            // Pages are read through the same descriptor as the prescan, each from its recorded
            // offset, so it must stay open until the last page is walked.
            DVI_Source_Open_File(&source, fd, document.page_offsets[page]);
            std::string error;
            DVI_Walk_Page(&source, walk, &error);
        }
        pages = document.page_count;
        close(fd);
    }
    // The count of specials runs on over all rounds, hence the division: 140 counted in 20 rounds
    // prints as 7.
    std::printf("%s: %d pages, prescan and walk %.3f ms per run (%zu specials)\n", path, pages,
                milliseconds_since(start) / rounds, specials / rounds);
}

// The font is read into memory before the clock starts, so unlike bench_dvi the time covers
// decoding alone.
void bench_pk(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The byte at index 2 is read below, so at least three bytes are needed.
    if (bytes.size() < 3) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return;
    }
    const int rounds = 200;
    int glyphs = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        // Reset each round, so the printed count is for one pass and needs no division.
        glyphs = 0;
        // Glyph packets start after a preamble of variable length: if byte 2 is 20, the first is
        // at 3 + 20 + 16 = 39. A start beyond the end of the data just gives no glyphs.
        size_t pos = 3 + bytes[2] + 16;
        while (pos < bytes.size() && bytes[pos] != 245) {
            PK_Glyph glyph;
            if (!PK_Decode_Glyph(bytes.data() + pos, bytes.size() - pos, &glyph))
                break;
            ++glyphs;
            // packet_end counts from the start of the bytes passed in, so it is added to pos, not
            // assigned.
            pos += glyph.packet_end;
        }
    }
    std::printf("%s: %d glyphs, %.3f ms per font\n", path, glyphs, milliseconds_since(start) / rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dvi_bench FILE.dvi [FONT.pk]\n");
        return 2;
    }
    DVI_Set_Message_Sink([](const std::string&, void*) {}, nullptr);
    bench_dvi(argv[1]);
    if (argc > 2)
        bench_pk(argv[2]);
    return 0;
}
