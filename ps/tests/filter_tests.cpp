// The filter framework and the filters as streams, driven from
// PostScript text and from the table's C++ interface.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "filter_test_support.h"
#include "ps/filter.h"

using namespace pstest;

namespace {

class Filters : public Streams {
protected:
    // Runs text that leaves one filter on the stack and reads it to the end.
    std::string decode(const std::string& text) {
        // Operands left by an earlier program are dropped, so that PopStream can only find what
        // this text pushed.
        PS_ocount = 0;
        EXPECT_EQ(RunText(text), 0) << text;
        PSStream* s = PopStream();
        EXPECT_NE(s, nullptr) << text;
        return s ? ReadAll(s) : "";
    }
};

struct DecodeCase {
    const char* program;   // leaves the filter on the stack
    std::string expected;
};

TEST_F(Filters, DecodersDeliverTheirData) {
    // In the first case the odd digit 6 is completed with a zero, giving 61 60. In the run-length
    // case 02 copies the next 2 + 1 = 3 bytes, FE (254) repeats 78 for 257 - 254 = 3 times, and 80
    // ends the data. SubFileDecode with count 2 delivers the data through the second X, while
    // count 0 stops before the first match; a partial match such as %%E is delivered as data.
    // PFBDecode turns a carriage return in a text segment into a newline and writes binary
    // segments as hexadecimal digits, unless its operand is false.
    const DecodeCase cases[] = {
        {"(61 6 >) /ASCIIHexDecode filter", "\x61\x60"},
        {"(6 1\\n62zz) /ASCIIHexDecode filter", "ab"},
        {"(87cURD]i,\"Ebo80~>) /ASCII85Decode filter", "Hello World!"},
        {"(z!!~>) /ASCII85Decode filter", std::string("\0\0\0\0\0", 5)},
        {"<02616263FE788041> /RunLengthDecode filter", "abcxxx"},
        {"(abc%%EOFdef) 0 (%%EOF) /SubFileDecode filter", "abc"},
        {"(aXbXcX) 2 (X) /SubFileDecode filter", "aXbX"},
        {"(abcdef) 4 () /SubFileDecode filter", "abcd"},
        {"(abcdef) 0 () /SubFileDecode filter", "abcdef"},
        {"(abc%%E%%EOFdef) 0 (%%EOF) /SubFileDecode filter", "abc%%E"},
        {"(xyz) /StringDecode filter", "xyz"},
        {"(xyz) /stringDecode filter", "xyz"},
        {"<800103000000610D6280020200000001AB8003> /PFBDecode filter", "a\nb01AB"},
        {"(%!PS\\r) /PFBDecode filter", "%!PS\r"},
        {"<800103000000610D62800204000000D9D64F368003> false /PFBDecode filter", "a\nb\xD9\xD6\x4F\x36"},
        {"<800103000000610D62800204000000D9D64F368003> true /PFBDecode filter", "a\nbD9D64F36"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(decode(c.program), c.expected) << c.program;
}

// Programs that make a new filter on currentfile for every image row read
// fewer bytes than a row's encoded data hold (the run-length end mark is
// left) and rely on the filter having read its data to the end mark: the
// next row must start right after the previous row's "~>", also where
// the rows cross the file's buffer.
TEST_F(Filters, RowFiltersOnCurrentfileReadTheirDataToTheEnd) {
    const std::string path = TempFolder("rows") + "/rows.ps";
    std::ofstream file(path);
    file << "/row 183 string def /rows 0 def\n"
            "/next { currentfile /ASCII85Decode filter /RunLengthDecode filter row readstring pop\n"
            "        length 183 eq { /rows rows 1 add def } if } def\n";
    // Each round adds 5 bytes of program and 10 bytes of data, so the file grows by 600 * 15 =
    // 9000 bytes. A filter that stopped before "~>" would leave encoded text for the scanner to
    // run as PostScript.
    for (int i = 0; i < 600; ++i) file << "next\nJcEmmJ,~>\n";
    file.close();
    PS_ocount = 0;
    ASSERT_EQ(RunText("(" + path + ") run rows"), 0);
    ASSERT_EQ(PS_ocount, 1);
    // The program adds to rows only when readstring filled all 183 bytes, so a short row shows up
    // here as a lower count.
    EXPECT_EQ(PS_top().value.integer, 600);
}

TEST_F(Filters, SubFileParametersFromADictionary) {
    PS_ocount = 0;
    // The string stays on the operand stack as the source; the dictionary and the filter name are
    // pushed above it, in the order the filter operator expects.
    ASSERT_EQ(RunText("(abc%%EOFdef)"), 0);
    PS_push(Dict({{"EODCount", I(0)}, {"EODString", S("%%EOF")}}));
    PS_push(L("SubFileDecode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    EXPECT_EQ(ReadAll(PopStream()), "abc");

    ASSERT_EQ(RunText("(abc)"), 0);
    PS_push(Dict({{"EODCount", I(0)}}));
    PS_push(L("SubFileDecode"));
    // EODString has no default: a dictionary that gives only the count is refused.
    EXPECT_EQ(Execute({X("filter")}), PSE_undefined);
    // The failed call left operands behind, which must not mix with those of the next program.
    PS_ocount = 0;
    EXPECT_EQ(RunText("(abc) -1 () /SubFileDecode filter"), PSE_rangecheck);
}

TEST_F(Filters, ProcedureSourcesRunUntilAnEmptyString) {
    // Each call of next redefines it, so the source yields (4142), then ().
    EXPECT_EQ(decode("/next { /next { () } def (4142) } def { next } /ASCIIHexDecode filter"), "AB");
    EXPECT_EQ(decode("/next { /next { () } def (ab) } def { next } /ProcDecode filter"), "ab");
    MessageCapture messages;
    // The procedure yields an integer where a string is due. That ends the data with a message
    // instead of raising an error in the reader.
    EXPECT_EQ(decode("{ 42 } /ProcDecode filter"), "");
    EXPECT_TRUE(messages.contains("ProcDecode_Read ERROR: Wrong Type"));
}

TEST_F(Filters, ClosingAFilterClosesWhatItOwns) {
    int before = OpenSlots();
    ASSERT_EQ(RunText("(abc) /ASCIIHexDecode filter"), 0);
    EXPECT_EQ(OpenSlots(), before + 2);  // the filter and its string stream
    ASSERT_EQ(RunText("closefile"), 0);
    EXPECT_EQ(OpenSlots(), before);

    // Here the source is a stream the program opened itself, so closing the filter leaves it open.
    // The string stream above was made by the filter operator and goes with its filter.
    // CloseSource true, tried next, extends the closing to the program's own stream.
    ASSERT_EQ(RunText("/src (41) /stringDecode filter def src /ASCIIHexDecode filter closefile src status"), 0);
    EXPECT_EQ(Stack(), "true");
    PS_ocount = 0;
    ASSERT_EQ(RunText("/src (41) /stringDecode filter def src"), 0);
    PS_push(Dict({{"CloseSource", B(true)}}));
    ASSERT_EQ(RunText("/ASCIIHexDecode filter closefile src status"), 0);
    EXPECT_EQ(Stack(), "false");
}

TEST_F(Filters, UnknownNamesAndBadParameters) {
    int before = OpenSlots();
    EXPECT_EQ(RunText("(abc) /NoSuchDecode filter"), PSE_undefinedfiltername);
    EXPECT_EQ(OpenSlots(), before);
    // A failed filter call puts its operands back, so an error handler finds the source and the
    // name as they were.
    EXPECT_EQ(Stack(), "(abc) /NoSuchDecode");

    struct BadCase {
        const char* key;
        PSObject value;
        int32_t error;
    };
    // Each entry spoils one parameter, by its range or by its type, and leaves the others at their
    // defaults, so the error can only come from the named key.
    const BadCase bad[] = {
        {"Predictor", I(3), PSE_rangecheck},     {"Colors", I(5), PSE_rangecheck},
        {"BitsPerComponent", I(16), PSE_rangecheck}, {"Columns", I(0), PSE_rangecheck},
        {"Predictor", B(true), PSE_typecheck},   {"CloseSource", I(1), PSE_typecheck},
    };
    for (const BadCase& c : bad) {
        PS_ocount = 0;
        ASSERT_EQ(RunText("(abc)"), 0);
        PS_push(Dict({{c.key, c.value}}));
        PS_push(L("FlateDecode"));
        EXPECT_EQ(Execute({X("filter")}), c.error) << c.key;
        // The string source must not keep a slot when the parameters are refused after it was
        // given.
        EXPECT_EQ(OpenSlots(), before) << c.key;
    }
}

TEST_F(Filters, StreamsCarryTheirNames) {
    ASSERT_EQ(RunText("(a) /RunLengthDecode filter filename (a) /FlateDecode filter filename "
                      "(a) /StringDecode filter filename"),
              0);
    // A stream's name need not be the name used to create it: /RunLengthDecode answers RLEDecode.
    EXPECT_EQ(Stack(), "(RLEDecode) (FlateDecode) (StringDecode)");
}

TEST_F(Filters, ReplacedSourceSlotEndsTheFilter) {
    // Closing src frees its slot, and the new stream made from (zz) can take the same one. The
    // filter f must notice that the slot no longer holds its source and report the end of data
    // rather than read the other stream's bytes.
    ASSERT_EQ(RunText("/src (4142) /stringDecode filter def /f src /ASCIIHexDecode filter def "
                      "src closefile (zz) /stringDecode filter pop f read"),
              0);
    EXPECT_EQ(Stack(), "false");
}

TEST_F(Filters, LzwEncodeWritesLiteralsThatDecodeBack) {
    std::string data;
    for (int i = 0; i < 300; ++i) data += static_cast<char>('a' + i % 26);
    std::string out(600, '\0');
    // S copies the 600 bytes into the interpreter's memory, so the encoder's output is read
    // through target.value.string below and never appears in out.
    PSObject target = S(out);
    PS_push(target);
    PS_push(L("LZWEncode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    PSStream* enc = PopStream();
    ASSERT_NE(enc, nullptr);
    PS_write(enc, data.data(), static_cast<int>(data.size()));
    PS_closefile(PS_fileindex(enc));
    // 9-bit codes: clear, 252 literals, clear, 48 literals, end.
    int codes = 1 + 252 + 1 + 48 + 1;
    // 303 codes of 9 bits are 2727 bits, rounded up to 341 bytes, which fits the 600 bytes of the
    // target.
    int bytes = (codes * 9 + 7) / 8;
    auto* encoded = reinterpret_cast<unsigned char*>(target.value.string);
    EXPECT_EQ(encoded[0], 0x80);  // 256 = 1 0000 0000
    PSObject written = target;
    // The shortened copy shares the bytes of target but ends after the last code, so the decoder
    // does not see the unused rest of the string.
    written.length = static_cast<uint32_t>(bytes);
    PS_push(written);
    PS_push(L("LZWDecode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    EXPECT_EQ(ReadAll(PopStream()), data);
}

TEST_F(Filters, NullEncodeIntoAStringStopsAtItsEnd) {
    // The pushed object and this copy point to the same bytes, so the result can be read from
    // target after the filter has gone. Of the eight bytes written only the first six fit; the
    // last two are dropped.
    PSObject target = S("......");
    PS_push(target);
    PS_push(L("NullEncode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    PSStream* s = PopStream();
    PS_write(s, "abcdefgh", 8);
    PS_closefile(PS_fileindex(s));
    EXPECT_EQ(std::string(target.value.string, target.length), "abcdef");
}

TEST_F(Filters, NullEncodeHandsEachBufferToAProcedure) {
    // The procedure writes each buffer to a file and leaves its scratch
    // string as the room for the next bytes.
    std::string path = TempFolder("nullproc") + "/out";
    std::string data;
    for (int i = 0; i < 700; ++i) data += static_cast<char>('a' + i % 26);
    // Inside the procedure, pop drops the topmost operand and out exch places the file below the
    // string, as writestring wants it. The final room hands back 100 bytes of space, far less than
    // the 700 bytes written, so the data has to pass through several calls.
    ASSERT_EQ(RunText("/out (" + path + ") (w) file def /room (" + std::string(100, '.') +
                      ") def { pop out exch writestring room } /NullEncode filter"),
              0);
    PSStream* s = PopStream();
    ASSERT_NE(s, nullptr);
    PS_write(s, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(PS_fileposition(s), 700);
    PS_closefile(PS_fileindex(s));
    // The output file is closed before it is read back, since its stream may still hold bytes in
    // its buffer.
    ASSERT_EQ(RunText("out closefile"), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
}

TEST_F(Filters, ReusableStreamRereadsAndCounts) {
    ASSERT_EQ(RunText("(616263646566>)"), 0);
    PS_push(Dict({{"Filter", L("ASCIIHexDecode")}}));
    PS_push(L("ReusableStreamDecode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    // Six bytes are available at first, and five after one read. Position 4 then gives e (101),
    // and the reset gives a (97) again. The pops remove the byte of the first read and the true
    // that follows each byte.
    ASSERT_EQ(RunText("/r exch def r bytesavailable r read pop pop r bytesavailable "
                      "r 4 setfileposition r read pop r resetfile r read pop"),
              0);
    EXPECT_EQ(Stack(), "6 5 101 97");
    int before = OpenSlots();
    ASSERT_EQ(RunText("r closefile"), 0);
    EXPECT_EQ(OpenSlots(), before - 3);  // the reusable stream, its filter, the string
}

TEST_F(Filters, ReusableStreamAppliesAChainOfFilters) {
    // Hexadecimal text of a zlib stream: ASCIIHexDecode, then FlateDecode.
    std::string text = "reusable data, reusable data, reusable data";
    uLongf size = compressBound(text.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
              Z_OK);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // compress has replaced the bound in size with the real length, so the loop must stop at size
    // and not at packed.size(), which still counts unused bytes.
    for (size_t i = 0; i < size; ++i) {
        auto b = static_cast<unsigned char>(packed[i]);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    PS_push(S(hex + ">"));
    PSObject chain = PS_newarray(2);
    chain.value.array[0] = L("ASCIIHexDecode");
    chain.value.array[1] = L("FlateDecode");
    PSObject parms = PS_newarray(2);
    // DecodeParms runs parallel to Filter, so index 1 belongs to FlateDecode; entry 0 stays as
    // PS_newarray made it, for the hexadecimal filter takes no parameters here. Predictor 1 means
    // no prediction.
    parms.value.array[1] = Dict({{"Predictor", I(1)}});
    // The count is taken before the filter operator opens anything, so closing the reusable stream
    // must release the string source and both filters of the chain as well.
    int before = OpenSlots();
    PS_push(Dict({{"Filter", chain}, {"DecodeParms", parms}}));
    PS_push(L("ReusableStreamDecode"));
    ASSERT_EQ(Execute({X("filter")}), 0);
    PSStream* r = PopStream();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), text);
    // "reusable " is 9 characters long, so reading resumes at the first "data".
    PS_setfileposition(r, 9);
    EXPECT_EQ(ReadAll(r), text.substr(9));
    PS_closefile(PS_fileindex(r));
    EXPECT_EQ(OpenSlots(), before);
}

TEST_F(Filters, EexecEncodeAndDecodeAreInverse) {
    std::string dir = TempFolder("eexec");
    ASSERT_EQ(RunText("/o (" + dir + "/c.bin) (w) file def o 55665 /eexecEncode filter "
                      "dup (abcdsecret text!) writestring closefile o closefile"),
              0);
    std::ifstream in(dir + "/c.bin", std::ios::binary);
    std::string cipher((std::istreambuf_iterator<char>(in)), {});
    // The cipher text has one byte for each of the 16 plain characters: the encoder adds no
    // leading bytes of its own.
    ASSERT_EQ(cipher.size(), 16u);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The encoder wrote binary data, but the decoder is given hexadecimal digits with a space
    // after each pair, so this also covers the text form and the skipping of blanks.
    for (unsigned char c : cipher) hex += std::string{digits[c >> 4], digits[c & 15], ' '};
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // decode opens it.
    std::ofstream(dir + "/c.hex") << hex;
    // The result still starts with abcd: the filter hands on the first four bytes too, and
    // dropping them is left to its user.
    EXPECT_EQ(decode("(" + dir + "/c.hex) (r) file 55665 /eexecDecode filter"), "abcdsecret text!");
}

TEST_F(Filters, DamagedDataEndsTheDataAndNothingElse) {
    // Random bytes, and random bytes after a valid start, through every
    // decoder and a chain of two: each read ends, nothing more happens.
    struct Setup {
        const char* name;
        const char* operands;  // between the source and the name
    };
    const Setup setups[] = {
        {"ASCII85Decode", ""},    {"ASCIIHexDecode", ""},         {"LZWDecode", ""},
        {"RunLengthDecode", ""},  {"FlateDecode", ""},            {"PFBDecode", ""},
        {"eexecDecode", "55665"}, {"SubFileDecode", "0 (%%EOF)"}, {"ReusableStreamDecode", ""},
    };
    MessageCapture quiet;
    uint32_t r = 2024;
    // A linear congruential generator with a fixed seed: unsigned overflow wraps, so every run
    // tests the same data and a failure can be repeated. The fill below takes the top eight bits,
    // because the low bits of such a generator repeat after short periods.
    auto next = [&r] { return r = r * 1664525u + 1013904223u; };
    // ASSERT_NE returns from the lambda only, which is enough to keep a null stream from being
    // read.
    auto drain = [] {
        PSStream* s = PopStream();
        ASSERT_NE(s, nullptr);
        ReadAll(s);
        PS_closefile(PS_fileindex(s));
    };
    for (int round = 0; round < 60; ++round) {
        std::string data(next() % 3000, '\0');
        for (char& c : data) c = static_cast<char>(next() >> 24);
        if (round % 3 == 1) data = std::string("\x78\x9c") + data;  // a zlib header
        if (round % 3 == 2) data.insert(0, "\x80\x01\x00\x01");     // an LZW clear code, 01 00 ...
        for (const Setup& setup : setups) {
            PS_ocount = 0;
            PS_push(S(data));
            ASSERT_EQ(RunText(std::string(setup.operands) + " /" + setup.name + " filter"), 0) << setup.name;
            drain();
        }
        PS_ocount = 0;
        PS_push(S(data));
        ASSERT_EQ(RunText("/RunLengthDecode filter"), 0);
        // The parameters vary with the round but stay valid: predictors 10 to 15, 1 to 7 columns,
        // 1 to 4 colors and 1, 2, 4 or 8 bits. Round 8, for example, gives predictor 12, 2
        // columns, 1 color and 1 bit. CloseSource lets drain, which closes only the outer filter,
        // take the run-length filter along.
        PS_push(Dict({{"Predictor", I(10 + round % 6)}, {"Columns", I(1 + round % 7)}, {"Colors", I(1 + round % 4)},
                      {"BitsPerComponent", I(1 << (round % 4))}, {"CloseSource", B(true)}}));
        ASSERT_EQ(RunText("/FlateDecode filter"), 0);
        drain();
    }
    EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(Filters, FlateLevelIsSettable) {
    EXPECT_EQ(PS_FlateLevel(), 1);
    PS_SetFlateLevel(9);
    EXPECT_EQ(PS_FlateLevel(), 9);
    PS_SetFlateLevel(42);
    // A level out of range is ignored and the last valid one stays.
    EXPECT_EQ(PS_FlateLevel(), 9);
    // The level is shared by the whole program, so the default is put back for the cases that rely
    // on it.
    PS_SetFlateLevel(1);
}

TEST_F(Filters, FlateEncodeDefaultsToTheFastestLevel) {
    std::string path = TempFolder("flate-level") + "/l.z";
    // The first dup keeps the file below the filter. The first closefile therefore ends the
    // filter, which writes out its remaining data, and the second closes the file itself; the
    // other order would take the target away too early.
    ASSERT_EQ(RunText("(" + path + ") (w) file dup /FlateEncode filter dup (hello hello hello) writestring "
                      "closefile closefile"),
              0);
    std::ifstream in(path, std::ios::binary);
    std::string z((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(z.size(), 2u);
    // The zlib header's second byte names the level: 0x01 for level 1.
    EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(z[1]), 0x01);
}

// A run-length filter whose source was closed says so, and its data end.
TEST_F(Filters, RunLengthDecodeWithoutItsSourceSaysSo) {
    MessageCapture messages;
    // The source is itself a filter with a name, so the program can close it while f still refers
    // to it. The read then leaves only false on the stack.
    ASSERT_EQ(RunText("/src (\\002abc\\200) 0 () /SubFileDecode filter def /f src /RunLengthDecode filter def "
                      "src closefile f read"),
              0);
    EXPECT_EQ(Stack(), "false");
    // Comparing the whole list also proves that the message comes once and alone.
    EXPECT_EQ(messages.lines(), std::vector<std::string>{"RLE: No source"});
}

TEST_F(Filters, FlateEncodeWithoutBytesWritesNothing) {
    std::string path = TempFolder("flate-empty") + "/e.z";
    MessageCapture messages;
    ASSERT_EQ(RunText("(" + path + ") (w) file dup /FlateEncode filter closefile closefile"), 0);
    EXPECT_TRUE(messages.contains("WARNING: Closing null filled FlateEncode filter"));
    // Not even a zlib header may reach the file when the filter is closed without data.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

}  // namespace
