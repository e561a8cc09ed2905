// The filters as interpreter streams against ghostscript: data that gs
// encodes decodes byte for byte through "filter", and what our encoders
// write decodes in gs. Also PFB fonts against t1ascii.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/filter_test_support.h"
#include "platform/process.h"
#include "ps/filter.h"
#include "build_paths.h"

using namespace pstest;
namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file can't be opened, so an output that was never written shows
// up as a failed comparison rather than an exception.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before another process reads it. Existing contents are replaced.
void spit(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Text, runs and noise, so that every codec meets its usual and its
// unusual paths; a multiple of every row length the cases use.
std::string sample(size_t size) {
    // The generator starts from a fixed value, so each run builds the same bytes and a shorter
    // sample is a prefix of a longer one. The first step gives r = 3554416254, whose bits 16 and
    // 17 are 0, so the data opens with the sentence.
    std::string out;
    uint32_t r = 12345;
    while (out.size() < size) {
        r = r * 1103515245u + 12345u;
        switch ((r >> 16) % 4) {
        case 0: out += "The quick brown fox jumps over the lazy dog. "; break;
        // A run has 0 to 299 bytes. A run of length 0 adds nothing, and the loop simply draws
        // again.
        case 1: out += std::string((r >> 8) % 300, static_cast<char>(r >> 24)); break;
        case 2:
            for (int i = 0; i < 64; ++i) out += static_cast<char>((r >> (i % 24)) + i * 7);
            break;
        default:
            for (int i = 0; i < 120; ++i) out += static_cast<char>(i * (r >> 28) + (r >> 20));
        }
    }
    // The last piece usually overshoots, so it is cut to give exactly the requested size.
    out.resize(size);
    return out;
}

// Pairs our interpreter, driven in this process through Streams, with gs run as a child process.
// The two exchange data only through files in dir_, so a writer must have closed its file before
// the other side opens it.
class FilterStreamsPeer : public Streams {
protected:
    void SetUp() override {
        Streams::SetUp();
        // The directory stays between tests, and names such as raw, dec and script.ps are used
        // again. Each test that reads raw writes its own first.
        dir_ = fs::path(std::getenv("PELLIX_TEST_ROOT") ? std::getenv("PELLIX_TEST_ROOT") : "/tmp") / "filter-peer";
        fs::create_directories(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs program in a fresh gs process behind a prelude that defines copyto, which takes a
    // source and a target and uses up both. It writes each piece before testing readstring's flag,
    // because the last, short piece arrives together with false: 1200000 bytes take 18 full
    // buffers of 65536 and a final 20352. A failure here ends only this helper, and the calling
    // test goes on to its own checks.
    void gs(const std::string& program) {
        fs::path script = dir_ / "script.ps";
        spit(script, "/buf 65536 string def\n"
                     "/copyto { /o exch def /i exch def\n"
                     "  { i buf readstring exch o exch writestring not { exit } if } loop } def\n" +
                         program);
        // The programs open files by path for reading and writing, which gs's restricted file
        // access could refuse, hence -dNOSAFER. -dBATCH makes gs exit after the script instead of
        // waiting for input.
        auto result = pellix::platform::run_command(
            {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", script.string()});
        ASSERT_EQ(result.exit_code, 0) << result.output;
    }

    // Decodes a file through filter with the parameters given as text.
    std::string decode(const std::string& file, const std::string& params, const char* name) {
        // Operands left by an earlier call would lie below the new ones, so the stack starts
        // empty. The order filter expects is file, then parameters, then the filter name on top.
        // The checks are EXPECT because the fatal ASSERT forms can't be used in a function that
        // returns a value.
        PS_ocount = 0;
        EXPECT_EQ(RunText("(" + file + ") (r) file " + params), 0) << params;
        PS_push(PS_make_name(PS_intern(name, 1), false));
        EXPECT_EQ(Execute({X("filter")}), 0) << name << " " << params;
        PSStream* s = PopStream();
        return s ? ReadAll(s) : "";
    }

    fs::path dir_;
};

// One row drives both directions: gs encodes with gs_filter and the predictor parameters, then our
// decoder gets the same parameters as a dictionary. Fields a row leaves out keep their defaults,
// so a plain codec needs only its three strings.
struct GsCase {
    const char* file;
    const char* gs_filter;  // gs's encoder, after the parameters below
    const char* decode_name;
    int predictor = 1;      // above 1: FlateEncode with these DecodeParms
    int columns = 1;
    int colors = 1;
    int bits = 8;
    int key = 0;            // above 0: pushed as the decoder's operand
};

// Works in two passes. All the encodings go into a single gs program, so gs starts only once, and
// then each resulting file is decoded in this process and compared with raw.
TEST_F(FilterStreamsPeer, GhostscriptEncodedDataDecodesExactly) {
    // A multiple of every row length below.
    const std::string raw = sample(1200000);
    spit(dir_ / "raw", raw);
    // A row of p2 is 100 columns of 3 colors at 8 bits, 300 bytes, so raw holds 4000 of them. For
    // p2b4 it is 75 * 4 * 4 = 1200 bits, 150 bytes, which makes two 4-bit samples share a byte.
    const GsCase cases[] = {
        {"lzw", "/LZWEncode", "LZWDecode"},
        {"flate", "/FlateEncode", "FlateDecode"},
        {"a85", "/ASCII85Encode", "ASCII85Decode"},
        {"ahx", "/ASCIIHexEncode", "ASCIIHexDecode"},
        {"rle", "128 /RunLengthEncode", "RunLengthDecode"},
        {"p2", "/FlateEncode", "FlateDecode", 2, 100, 3, 8},
        {"p2b4", "/FlateEncode", "FlateDecode", 2, 75, 4, 4},
        {"p10", "/FlateEncode", "FlateDecode", 10, 100, 3, 8},
        {"p11", "/FlateEncode", "FlateDecode", 11, 100, 3, 8},
        {"p12", "/FlateEncode", "FlateDecode", 12, 100, 3, 8},
        {"p13", "/FlateEncode", "FlateDecode", 13, 100, 3, 8},
        {"p14", "/FlateEncode", "FlateDecode", 14, 100, 3, 8},
        {"p15", "/FlateEncode", "FlateDecode", 15, 100, 3, 8},
        {"p14b1", "/FlateEncode", "FlateDecode", 14, 300, 1, 1},
        {"p15b2", "/FlateEncode", "FlateDecode", 15, 50, 2, 2},
        {"p12b4", "/FlateEncode", "FlateDecode", 12, 25, 1, 4},
        {"lzwp2", "/LZWEncode", "LZWDecode", 2, 60, 1, 8},
        {"lzwp12", "/LZWEncode", "LZWDecode", 12, 100, 3, 8},
        // Our eexecDecode reads hexadecimal text, as eexec sections are.
        {"eexec", "/ASCIIHexEncode filter 55665 /eexecEncode", "eexecDecode", 1, 1, 1, 8, 55665},
    };
    std::string program;
    // After filter the stack holds the raw file and the encoder. The dup, roll and exch leave one
    // encoder below copyto's two operands, for the closefile that makes it write its last bytes.
    // The file under it, kept as t, has to be closed after that. In the eexec row the hexadecimal
    // encoder is put on the file first, so the enciphered bytes pass through it.
    for (const GsCase& c : cases) {
        std::string params;
        if (c.predictor > 1)
            params = "<< /Predictor " + std::to_string(c.predictor) + " /Columns " + std::to_string(c.columns) +
                     " /Colors " + std::to_string(c.colors) + " /BitsPerComponent " + std::to_string(c.bits) + " >> ";
        program += "(" + path("raw") + ") (r) file (" + path(c.file) + ") (w) file dup /t exch def " + params +
                   c.gs_filter + " filter dup 3 -1 roll exch copyto closefile t closefile\n";
    }
    gs(program);
    // Operands go on in filter's order: file, key where there is one, dictionary, name. With
    // predictor 1 no dictionary is pushed, which covers the form of the call without parameters.
    for (const GsCase& c : cases) {
        PS_ocount = 0;
        ASSERT_EQ(RunText("(" + path(c.file) + ") (r) file"), 0);
        if (c.key) PS_push(I(c.key));
        if (c.predictor > 1)
            PS_push(Dict({{"Predictor", I(c.predictor)}, {"Columns", I(c.columns)}, {"Colors", I(c.colors)},
                          {"BitsPerComponent", I(c.bits)}}));
        PS_push(PS_make_name(PS_intern(c.decode_name, 1), false));
        ASSERT_EQ(Execute({X("filter")}), 0) << c.file;
        PSStream* s = PopStream();
        ASSERT_NE(s, nullptr);
        std::string decoded = ReadAll(s);
        EXPECT_EQ(decoded.size(), raw.size()) << c.file;
        // Compared as a bool, so a mismatch names the case instead of printing more than a
        // megabyte of binary data. The size check before it tells a truncated result from a
        // corrupted one.
        EXPECT_TRUE(decoded == raw) << c.file;
        PS_closefile(PS_fileindex(s));
    }
}

TEST_F(FilterStreamsPeer, GhostscriptEexecDecodesOurs) {
    // gs drops the four bytes that begin every eexec section.
    const std::string raw = sample(50000);
    PS_ocount = 0;
    ASSERT_EQ(RunText("/t (" + path("eexec") + ") (w) file def t 55665 /eexecEncode filter"), 0);
    PSStream* enc = PopStream();
    ASSERT_NE(enc, nullptr);
    // Four arbitrary bytes take the place of the random ones. gs drops them after deciphering, so
    // its output must equal raw alone.
    std::string plain = "abcd" + raw;
    PS_write(enc, plain.data(), static_cast<int>(plain.size()));
    // The encoder is closed before the file it writes to, so that whatever it still holds can
    // reach t.
    PS_closefile(PS_fileindex(enc));
    ASSERT_EQ(RunText("t closefile"), 0);
    gs("(" + path("eexec") + ") (r) file 55665 /eexecDecode filter (" + path("eexec.out") +
       ") (w) file dup /t exch def copyto t closefile\n");
    EXPECT_TRUE(slurp(dir_ / "eexec.out") == raw);
}

TEST_F(FilterStreamsPeer, GhostscriptDecodesOurLzwAndFlate) {
    const std::string raw = sample(300000);
    spit(dir_ / "raw", raw);
    // The level is set through a global call, not per stream, so it has to be in place before the
    // encoder is made. LZWEncode runs in both rounds too.
    for (int level : {9, 1}) {
        PS_SetFlateLevel(level);
        for (const char* name : {"LZWEncode", "FlateEncode"}) {
            PS_ocount = 0;
            std::string out = path(std::string(name) + ".enc");
            ASSERT_EQ(RunText("/t (" + out + ") (w) file def t"), 0);
            PS_push(PS_make_name(PS_intern(name, 1), false));
            ASSERT_EQ(Execute({X("filter")}), 0);
            PSStream* enc = PopStream();
            PS_write(enc, raw.data(), static_cast<int>(raw.size()));
            PS_closefile(PS_fileindex(enc));
            ASSERT_EQ(RunText("t closefile"), 0);
            std::string decoder = std::string(name) == "LZWEncode" ? "LZWDecode" : "FlateDecode";
            gs("(" + out + ") (r) file /" + decoder + " filter (" + path("dec") +
               ") (w) file dup /t exch def copyto t closefile\n");
            std::string decoded = slurp(dir_ / "dec");
            EXPECT_EQ(decoded.size(), raw.size()) << name << " level " << level;
            EXPECT_TRUE(decoded == raw) << name << " level " << level;
        }
    }
    // Later tests start from level 1, whatever order the loop above uses.
    PS_SetFlateLevel(1);
}

TEST_F(FilterStreamsPeer, PsrunDecodesThroughFilterInPostScript) {
    // The whole path a document takes: scanner, dictionaries made by the
    // program, filter, readstring and writestring, in our own interpreter.
    const std::string raw = sample(300000);
    spit(dir_ / "raw", raw);
    const char* encoders[][2] = {{"lzw", "/LZWEncode"},
                                 {"p14", "<< /Predictor 14 /Columns 100 /Colors 3 >> /FlateEncode"},
                                 {"a85", "/ASCII85Encode"}};
    std::string program;
    // The p14 entry leaves out BitsPerComponent, whose default is 8. A row is then 300 bytes and
    // raw holds 1000 of them.
    for (const auto& e : encoders)
        program += "(" + path("raw") + ") (r) file (" + path(e[0]) + ") (w) file dup /t exch def " + e[1] +
                   " filter dup 3 -1 roll exch copyto closefile t closefile\n";
    gs(program);
    // This copy replaces the operator of the same name for the script, and it closes both ends
    // itself. With a buffer of 4096, 300000 bytes take 73 full reads and a last one of 992, which
    // is written before the loop exits.
    spit(dir_ / "decode.ps",
         "/buf 4096 string def\n"
         "/copy { /o exch def /i exch def { i buf readstring exch o exch writestring not { exit } if } loop\n"
         "  o closefile i closefile } def\n"
         "(" + path("lzw") + ") (r) file /LZWDecode filter (" + path("lzw.out") + ") (w) file copy\n"
         "(" + path("p14") + ") (r) file << /Predictor 14 /Columns 100 /Colors 3 >> /FlateDecode filter (" +
             path("p14.out") + ") (w) file copy\n"
         "(" + path("a85") + ") (r) file /ASCII85Decode filter (" + path("a85.out") + ") (w) file copy\n");
    auto run = pellix::platform::run_command({PSRUN_PATH, path("decode.ps")});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* out : {"lzw.out", "p14.out", "a85.out"}) EXPECT_TRUE(slurp(dir_ / out) == raw) << out;
}

std::string lower(std::string text) {
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold for bytes from 0x80 up.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Removes line breaks as well as spaces, so that two hexadecimal dumps compare equal however their
// lines are wrapped.
std::string without_white(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

TEST_F(FilterStreamsPeer, PfbDecodeMatchesT1asciiAndEexecMatchesGhostscript) {
    auto found = pellix::platform::run_command({"kpsewhich", "cmr10.pfb"});
    // kpsewhich ends the path with a newline, which must not become part of the file name.
    std::string pfb = found.output.substr(0, found.output.find('\n'));
    if (found.exit_code != 0 || pfb.empty()) GTEST_SKIP() << "cmr10.pfb not installed";
    auto t1 = pellix::platform::run_command({"t1ascii", pfb, path("cmr10.pfa")});
    ASSERT_EQ(t1.exit_code, 0) << t1.output;

    // t1ascii writes the binary part in lower-case hexadecimal, we in
    // upper case; the clear text before it must match exactly.
    std::string ours = decode(pfb, "", "PFBDecode");
    std::string theirs = slurp(dir_ / "cmr10.pfa");
    // The offset just past "eexec" is found in t1ascii's output and applied to ours as well. Up to
    // there case counts; the comparison of the whole text after it ignores case.
    size_t clear_end = theirs.find("eexec") + 5;
    EXPECT_EQ(without_white(ours.substr(0, clear_end)), without_white(theirs.substr(0, clear_end)));
    EXPECT_TRUE(lower(without_white(ours)) == lower(without_white(theirs)));

    // The enciphered part: from the first hexadecimal digit after
    // "eexec" to the zeros of the trailer. gs reads hexadecimal input only
    // in its eexec mode, and drops the four random bytes that we deliver.
    size_t at = ours.find("eexec");
    ASSERT_NE(at, std::string::npos);
    at = ours.find_first_not_of(" \t\r\n", at + 5);
    // A Type 1 trailer is 512 zeros, written here in lines, so the first unbroken run of 64 marks
    // its start. If nothing followed "eexec", at would be npos, this search would fail too and the
    // assertion would end the test.
    size_t trailer = ours.find(std::string(64, '0'), at);
    ASSERT_NE(trailer, std::string::npos);
    spit(dir_ / "cipher.hex", ours.substr(at, trailer - at));
    std::string deciphered = decode(path("cipher.hex"), "55665", "eexecDecode");
    gs("(" + path("cipher.hex") + ") (r) file << /seed 55665 /eexec true >> /eexecDecode filter (" +
       path("gs.clear") + ") (w) file dup /t exch def copyto t closefile\n");
    std::string gs_clear = slurp(dir_ / "gs.clear");
    // substr(4) throws on a string shorter than four bytes, so the length is checked first.
    ASSERT_GT(deciphered.size(), 4u);
    EXPECT_GT(gs_clear.size(), 30000u);
    EXPECT_TRUE(deciphered.substr(4) == gs_clear);
    // Two decoders that went wrong in the same way would still agree. Finding a name that each
    // Type 1 private portion contains shows that the text really was deciphered.
    EXPECT_NE(gs_clear.find("/CharStrings"), std::string::npos);
}

}  // namespace
