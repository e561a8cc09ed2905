// Decoding speed of the Flate, LZW and ASCII85 filters against
// ghostscript on the same 50 MB of data, which gs itself encodes. Run by
// hand: filter_bench [work folder] [megabytes]. The gs times include its
// start-up (about 0.05 s), a few percent of a 50 MB run.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/stream.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Text, runs and noise in a fixed mix, like the data of a document.
std::string sample(size_t size) {
    std::string out;
    // The longest piece one pass can add is 299 bytes, so the 512 spare bytes spare the string a
    // second allocation.
    out.reserve(size + 512);
    uint32_t r = 12345;
    while (out.size() < size) {
        // The fixed seed and the 32-bit wraparound give the same bytes on every run, so timings of
        // separate runs compare.
        r = r * 1103515245u + 12345u;
        switch ((r >> 16) % 4) {
        case 0: out += "The quick brown fox jumps over the lazy dog. "; break;
        case 1: out.append((r >> 8) % 300, static_cast<char>(r >> 24)); break;
        case 2:
            for (int i = 0; i < 64; ++i) out += static_cast<char>((r >> (i % 24)) + i * 7);
            break;
        default:
            // The step r >> 28 is 0 to 15: step 0 gives 120 equal bytes, step 3 a ramp rising by 3
            // that wraps at 256.
            for (int i = 0; i < 120; ++i) out += static_cast<char>(i * (r >> 28) + (r >> 20));
        }
    }
    // Cuts off what the last piece added too much, since main expects exactly megabytes << 20
    // bytes back.
    out.resize(size);
    return out;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run_gs(const std::string& program) {
    auto result = pellix::platform::run_command(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", "-c", program});
    if (result.exit_code != 0) std::fprintf(stderr, "gs failed: %s\n", result.output.c_str());
    return result.exit_code == 0;
}

// Our decoding of the file through the named filter: seconds, and the
// CRC-32 and length of what came out.
double ours(const std::string& path, const char* filter, uLong* crc, size_t* length) {
    auto start = Clock::now();
    int index;
    if (PS_file(path.c_str(), "rb", &index)) return -1;
    // PS_newfilter is passed only a name and an output index, so its source goes on the operand
    // stack first, as in PostScript's "file /Name filter".
    PS_ostack[PS_ocount++] = PS_fileobject(index);
    int filtered;
    if (PS_newfilter(PS_intern(filter, 1), &filtered)) return -1;
    PSStream* s = PS_fileptr(filtered);
    static char buffer[65536];
    *crc = crc32(0, nullptr, 0);
    *length = 0;
    for (int n; (n = PS_read(s, buffer, sizeof buffer)) > 0;) {
        *crc = crc32(*crc, reinterpret_cast<Bytef*>(buffer), static_cast<uInt>(n));
        *length += static_cast<size_t>(n);
        // A block shorter than the buffer is taken as the end of the data, which saves a last
        // empty read.
        if (n < static_cast<int>(sizeof buffer)) break;
    }
    // The filter reads from the file, so it is closed first.
    PS_closefile(filtered);
    PS_closefile(index);
    // The time covers opening, decoding, the CRC and both closes.
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = argc > 1 ? argv[1] : fs::temp_directory_path() / "pellix-filter-bench";
    size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    fs::create_directories(dir);
    if (!PS_Init("filter_bench", nullptr, 0)) return 1;

    std::string raw = sample(megabytes << 20);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // gs opens it.
    std::ofstream(dir / "raw", std::ios::binary).write(raw.data(), static_cast<std::streamsize>(raw.size()));
    uLong raw_crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
    // From here on only the CRC and the length are needed; clear() alone would keep the memory.
    raw.clear();
    raw.shrink_to_fit();

    struct Case {
        const char* file;
        const char* encoder;
        const char* decoder;
    };
    const Case cases[] = {{"raw.fl", "FlateEncode", "FlateDecode"},
                          {"raw.lzw", "LZWEncode", "LZWDecode"},
                          {"raw.a85", "ASCII85Encode", "ASCII85Decode"}};
    // copy takes the input file and, above it, the output filter. The flag from readstring stays
    // on the stack while the string is written, so the last, partly filled string still goes out
    // before the loop exits. Closing o makes the encoder write its end.
    const std::string copy = "/b 65536 string def /copy { /o exch def /i exch def "
                             "{ i b readstring exch o exch writestring not { exit } if } loop o closefile } def ";
    for (const Case& c : cases) {
        std::string in = (dir / "raw").string(), out = (dir / c.file).string();
        if (!run_gs(copy + "(" + in + ") (r) file (" + out + ") (w) file /" + c.encoder + " filter copy")) return 1;
    }

    std::printf("%-14s %10s %12s %12s %8s\n", "filter", "encoded MB", "ours MB/s", "gs MB/s", "gs/ours");
    for (const Case& c : cases) {
        std::string path = (dir / c.file).string();
        // The best of three runs each: the machine is shared.
        double t_ours = 1e9, t_gs = 1e9;
        for (int run = 0; run < 3; ++run) {
            uLong crc;
            size_t length;
            double t = ours(path, c.decoder, &crc, &length);
            // t < 0 is tested first because a failed open returns before crc and length are set.
            if (t < 0 || crc != raw_crc || length != (megabytes << 20)) {
                std::fprintf(stderr, "%s: our decoding differs from the data\n", c.decoder);
                return 1;
            }
            t_ours = std::min(t_ours, t);
            auto start = Clock::now();
            // gs drops each string it decodes and keeps only the flag; unlike ours, its time
            // includes no CRC.
            if (!run_gs("/b 65536 string def /f (" + path + ") (r) file /" + c.decoder +
                        " filter def { f b readstring exch pop not { exit } if } loop"))
                return 1;
            t_gs = std::min(t_gs, seconds_since(start));
        }
        double mb = static_cast<double>(megabytes);
        // Speeds count decoded megabytes: 50 MB in 0.25 s against 0.5 s for gs prints 200.0, 100.0
        // and 2.00, so a ratio above 1 means ours is faster.
        std::printf("%-14s %10.1f %12.1f %12.1f %8.2f\n", c.decoder,
                    static_cast<double>(fs::file_size(path)) / (1 << 20), mb / t_ours, mb / t_gs, t_gs / t_ours);
    }
    return 0;
}
