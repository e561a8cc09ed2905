#include "codec_driver.h"

#include "ps/filters/ascii85_decode.h"
#include "ps/filters/asciihex_decode.h"
#include "ps/filters/eexec.h"
#include "ps/filters/flate.h"
#include "ps/filters/lzw_decode.h"
#include "ps/filters/lzw_encode.h"
#include "ps/filters/pfb_decode.h"
#include "ps/filters/predictor.h"
#include "ps/filters/runlength_decode.h"
#include "ps/filters/subfile_decode.h"

#include <zlib.h>

#include <memory>
#include <random>
#include <string>

using namespace pellix::ps;
using namespace pellix::ps::testing;

namespace {

struct Messages {
    std::vector<std::string> list;
    CodecMessages sink() {
        return [this](const std::string& m) { list.push_back(m); };
    }
};

std::vector<uint8_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(n);
    for (auto& b : data)
        b = static_cast<uint8_t>(random() % 7 == 0 ? random() : 'a' + random() % 4);
    return data;
}

TEST(Ascii85Decode, Cases) {
    struct Case {
        const char* in;
        std::string out;
        const char* message;  // nullptr: none
    };
    const Case cases[] = {
        {"87cURD]j7BEbo7~>", "Hello world", nullptr},
        {"z~>", std::string(4, '\0'), nullptr},
        {" 8 7\ncU\tR~>", "Hell", nullptr},
        {"87cURD]j7BEbk~>", "Hello worl", nullptr},
        {"87cURD]j7BF~>", "Hello wo", nullptr},  // a lone last digit gives nothing
        {"87czURD~>", "", "ASCII85Decode ERROR: Invalid data in input streem: z"},
        {"87cURD~x", "Hell", "ASCII85Decode ERROR: Invalid end of data"},
        {"87cUR{", "Hell", "ASCII85Decode ERROR: Invalid data in input streem: {"},
        {"87cURD", "Hell", nullptr},  // the source's end without ~>
    };
    for (const Case& c : cases) {
        Messages m;
        Ascii85Decoder d(m.sink());
        EXPECT_EQ(run_decoder(d, bytes(c.in)), bytes(c.out)) << c.in;
        if (c.message) {
            ASSERT_EQ(m.list.size(), 1u) << c.in;
            EXPECT_EQ(m.list[0], c.message);
        } else {
            EXPECT_TRUE(m.list.empty()) << c.in;
        }
    }
    // With less than a group's room left the end is looked for at once: an
    // invalid end then leaves the byte after '~' unread.
    const struct {
        const char* in;
        std::size_t room;
        std::size_t consumed;
        const char* message;
    } ends[] = {
        {"87cUR~x", 4, 6, "ASCII85Decode ERROR: Invalid EOD"},
        {"87cUR ~>rest", 4, 8, nullptr},
        {"87cUR~x", 8, 7, "ASCII85Decode ERROR: Invalid end of data"},
    };
    for (const auto& e : ends) {
        Messages m;
        Ascii85Decoder d(m.sink());
        std::vector<uint8_t> in = bytes(e.in), out(e.room);
        CodecStep step = d.decode(in, out, false);
        EXPECT_EQ(step.consumed, e.consumed) << e.in;
        EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(step.produced)), "Hell");
        EXPECT_TRUE(step.ended) << e.in;
        EXPECT_EQ(m.list, e.message ? std::vector<std::string>{e.message} : std::vector<std::string>{}) << e.in;
    }
    expect_window_independent([] { return std::make_unique<Ascii85Decoder>([](const std::string&) {}); },
                              bytes("87cURD]j7BEbo7z z87cURD]j~>"));
}

TEST(AsciiHexDecode, Cases) {
    struct Case {
        const char* in;
        std::vector<uint8_t> out;
        bool warns;
    };
    const Case cases[] = {
        {"61 6 >", {0x61, 0x60}, false},
        {"48656c6C6F>rest", {'H', 'e', 'l', 'l', 'o'}, false},
        {"4", {0x40}, false},
        {"41x42", {0x41}, true},
    };
    for (const Case& c : cases) {
        Messages m;
        AsciiHexDecoder d(m.sink());
        EXPECT_EQ(run_decoder(d, bytes(c.in)), c.out) << c.in;
        EXPECT_EQ(!m.list.empty(), c.warns) << c.in;
        if (c.warns) {
            EXPECT_EQ(m.list[0], "ASCIIHeXDecode Warning: ioerror");
        }
    }
    expect_window_independent([] { return std::make_unique<AsciiHexDecoder>([](const std::string&) {}); },
                              bytes("6 1 62 63 6>"));
}

TEST(RunLengthDecode, Cases) {
    RunLengthDecoder d;
    std::vector<uint8_t> in = {0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80, 'z'};
    EXPECT_EQ(run_decoder(d, in), bytes("abcxxx"));

    RunLengthDecoder cut;  // a literal run cut by the source's end
    EXPECT_EQ(run_decoder(cut, {0x05, 'a', 'b'}), bytes("ab"));
    expect_window_independent([] { return std::make_unique<RunLengthDecoder>(); },
                              {0x01, 'a', 'b', 0x81, 'q', 0x00, 'z', 0x80});
}

TEST(LzwLiteralEncoder, ClearsBeforeTenBitCodesAndRoundTrips) {
    std::vector<uint8_t> data = noise(300, 1);
    std::vector<uint8_t> encoded;
    LzwLiteralEncoder encoder;
    encoder.encode({data.data(), 100}, encoded);
    encoder.encode({data.data() + 100, 200}, encoded);
    encoder.finish(encoded);

    // clear, 252 literals, clear, 48 literals, end: 303 nine-bit codes.
    ASSERT_EQ(encoded.size(), (303 * 9 + 7) / 8);
    auto code_at = [&](int i) {
        int bit = i * 9, value = 0;
        for (int b = 0; b < 9; ++b, ++bit)
            value = value << 1 | ((encoded[std::size_t(bit / 8)] >> (7 - bit % 8)) & 1);
        return value;
    };
    EXPECT_EQ(code_at(0), 256);
    EXPECT_EQ(code_at(1), data[0]);
    EXPECT_EQ(code_at(253), 256);
    EXPECT_EQ(code_at(254), data[252]);
    EXPECT_EQ(code_at(302), 257);

    Messages m;
    LzwDecoder decoder(m.sink());
    EXPECT_EQ(run_decoder(decoder, encoded), data);
    EXPECT_TRUE(m.list.empty());
}

TEST(LzwDecode, BadCodesEndTheData) {
    // clear, 'A', then code 300 (beyond the next free entry 258).
    std::vector<uint8_t> in = {0x80, 0x10, 0x65, 0x80};
    Messages m;
    LzwDecoder d(m.sink());
    EXPECT_EQ(run_decoder(d, in), bytes("A"));
    ASSERT_EQ(m.list.size(), 1u);
    EXPECT_EQ(m.list[0], "LZWDecode ERROR: Prefix code=300, out of table=258.");
}

TEST(SubFileDecode, CountsAndEndStrings) {
    struct Case {
        long count;
        const char* eod;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {0, "", "abcdef", "abcdef"},
        {3, "", "abcdef", "abc"},
        {0, "%%EOF", "data\n%%EOF\nmore", "data\n"},
        {0, "%%EOF", "a%%EO%%EOFb", "a%%EO"},
        {0, "aab", "aaab", "a"},
        {2, "ab", "xabyabz", "xabyab"},
        {0, "END", "no end here EN", "no end here EN"},
        {0, "cleartomark", "3A9F clear cleartom 0 cleartomarX\ncleartomark\n0000", "3A9F clear cleartom 0 cleartomarX\n"},
        {1, "mark", "a mar mark b mark", "a mar mark"},
        {12, "", "0123456789abcdefgh", "0123456789ab"},
    };
    // Runs of data are copied at once up to a possible start of the
    // string: every window, down to one byte of input or of output room,
    // must give the same bytes.
    const std::pair<std::size_t, std::size_t> windows[] = {{1 << 20, 256}, {1, 1}, {3, 2}, {2, 5}, {7, 3}, {4096, 1}};
    for (const Case& c : cases)
        for (auto [in_window, out_window] : windows) {
            SubFileDecoder d(c.count, c.eod);
            EXPECT_EQ(run_decoder(d, bytes(c.in), in_window, out_window), bytes(c.out))
                << c.in << " / " << c.eod << " / " << in_window << " / " << out_window;
        }
}

TEST(PfbDecode, SegmentsBecomeText) {
    std::vector<uint8_t> pfb = {128, 1, 3, 0, 0, 0, 'a', '\r', 'b', 128, 2, 2, 0, 0, 0, 0x01, 0xAB, 128, 3};
    Messages m;
    PfbDecoder d(m.sink());
    EXPECT_EQ(run_decoder(d, pfb), bytes("a\nb01AB"));
    EXPECT_TRUE(m.list.empty());

    PfbDecoder plain(m.sink());
    EXPECT_EQ(run_decoder(plain, bytes("%!PS-AdobeFont")), bytes("%!PS-AdobeFont"));
    expect_window_independent([] { return std::make_unique<PfbDecoder>([](const std::string&) {}); }, pfb);
}

TEST(Eexec, EncodeThenDecodeThroughHex) {
    std::vector<uint8_t> plain = bytes("abcd/CharStrings 1 dict dup begin");
    std::vector<uint8_t> cipher = plain;
    EexecEncoder(kEexecKey).encode(cipher);
    EXPECT_NE(cipher, plain);

    std::string hex;
    for (uint8_t c : cipher) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
        if (hex.size() % 17 == 0)
            hex += "\n";  // line breaks are skipped
    }
    EexecHexDecoder d(kEexecKey);
    EXPECT_EQ(run_decoder(d, bytes(hex)), plain);

    eexec_decrypt_in_place(cipher, kEexecKey);
    EXPECT_EQ(cipher, plain);
}

// A font's decoders take runs of their input at once; what a run leaves
// (an odd byte of output room, a digit pair cut by the input's end, a line
// break or a blank between digits) must come out as the byte-by-byte way
// gives it.
struct Windows {
    std::size_t in, out;
};
const Windows kWindows[] = {{1, 1}, {1, 2}, {2, 1}, {3, 5}, {5, 3}, {7, 4096}, {4096, 1}, {4096, 3}, {4096, 4096}};

TEST(PfbDecode, ALongBinarySegmentComesOutWholeInAnyWindows) {
    std::vector<uint8_t> binary(301);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> pfb = {128, 1, 3, 0, 0, 0, 'a', '\r', 'b', 128, 2, 45, 1, 0, 0};
    pfb.insert(pfb.end(), binary.begin(), binary.end());
    pfb.insert(pfb.end(), {128, 1, 2, 0, 0, 0, 'z', '\n', 128, 3});
    std::string expected = "a\nb";
    for (uint8_t c : binary) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", c);
        expected += pair;
    }
    expected += "z\n";
    for (const Windows& w : kWindows) {
        PfbDecoder d([](const std::string& problem) { ADD_FAILURE() << problem; });
        EXPECT_EQ(run_decoder(d, pfb, w.in, w.out), bytes(expected)) << w.in << " / " << w.out;
    }
}

// With binary kept, an eexec section passes as it is, unless eexec, which
// skips blanks after its name and takes four hexadecimal digits for
// hexadecimal text, would misread its first bytes: then it comes as digit
// pairs, as without. The form holds for the section's binary segments in
// a row, whatever their own first bytes; a first segment shorter than four
// bytes (no font has one) comes as digit pairs.
TEST(PfbDecode, KeptBinaryComesAsItIsWhereEexecReadsItAsBinary) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> segments;  // binary segments in a row
        std::string expected;                        // between "eexec\n" and "0000\n"
    };
    const Case cases[] = {
        {"binary cipher", {{0xD9, 0xD6, 0x4F, 0x36, 0x01, 0x80}}, "\xD9\xD6\x4F\x36\x01\x80"},
        {"a blank first", {{0x0D, 0xD6, 0x4F, 0x36, 0x01}}, "0DD64F3601"},
        {"a control byte first", {{0x05, 0xD6, 0x4F, 0x36, 0x01}}, "05D64F3601"},
        {"four digits", {{'1', 'A', 'f', '0', 0xFF}}, "31416630FF"},
        {"three digits, then not", {{'1', 'A', 'f', 0xF0, 0xFF}}, "1Af\xF0\xFF"},
        {"shorter than four", {{0xD9, 0xD6}}, "D9D6"},
        {"split, binary", {{0xD9, 0xD6, 0x4F, 0x36}, {0x0D, '1'}, {'2', '3', '4', '5'}}, "\xD9\xD6\x4F\x36\x0D" "12345"},
        {"split, digits", {{'1', '2', '3', '4'}, {0xD9}, {0xD6, 0x4F, 0x36, 0x36}}, "31323334D9D64F3636"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pfb = {128, 1, 6, 0, 0, 0, 'e', 'e', 'x', 'e', 'c', '\r'};
        for (const auto& segment : c.segments) {
            pfb.insert(pfb.end(), {128, 2, static_cast<uint8_t>(segment.size()), 0, 0, 0});
            pfb.insert(pfb.end(), segment.begin(), segment.end());
        }
        pfb.insert(pfb.end(), {128, 1, 5, 0, 0, 0, '0', '0', '0', '0', '\r', 128, 3});
        for (const Windows& w : kWindows) {
            PfbDecoder d([](const std::string& problem) { ADD_FAILURE() << problem; }, true);
            EXPECT_EQ(run_decoder(d, pfb, w.in, w.out), bytes("eexec\n" + c.expected + "0000\n"))
                << c.what << " / " << w.in << " / " << w.out;
        }
    }
}

TEST(Eexec, HexTextDecodesAlikeInAnyWindows) {
    std::vector<uint8_t> plain(257);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 53 + 7);
    std::vector<uint8_t> cipher = plain;
    EexecEncoder(kEexecKey).encode(cipher);
    // Digits in both cases, a line break every 64 digits and, now and then,
    // a blank between the two digits of a byte.
    std::string hex;
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, i % 2 ? "%02X" : "%02x", cipher[i]);
        hex += pair[0];
        if (i % 29 == 3)
            hex += ' ';
        hex += pair[1];
        if (i % 32 == 31)
            hex += "\n";
    }
    for (const Windows& w : kWindows) {
        EexecHexDecoder d(kEexecKey);
        EXPECT_EQ(run_decoder(d, bytes(hex), w.in, w.out), plain) << w.in << " / " << w.out;
    }
}

TEST(Predictor, PngRowFilters) {
    // Two rows of 3 bytes, 1 byte per pixel; each row tagged.
    struct Case {
        uint8_t tag;
        std::vector<uint8_t> second_row;  // encoded
        std::vector<uint8_t> expected;    // decoded second row
    };
    // The first row is Sub-encoded {10, 5, 5} -> {10, 15, 20}.
    const Case cases[] = {
        {0, {1, 2, 3}, {1, 2, 3}},
        {1, {1, 2, 3}, {1, 3, 6}},
        {2, {1, 2, 3}, {11, 17, 23}},
        {3, {1, 2, 3}, {6, 12, 19}},    // floor((left + up) / 2)
        {4, {1, 2, 3}, {11, 17, 23}},   // Paeth picks the byte above here
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in = {1, 10, 5, 5, c.tag};
        in.insert(in.end(), c.second_row.begin(), c.second_row.end());
        Messages m;
        PredictorDecoder d({12, 3, 1, 8}, m.sink());
        std::vector<uint8_t> expected = {10, 15, 20};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(run_decoder(d, in), expected) << int(c.tag);
        EXPECT_TRUE(m.list.empty());
    }
}

TEST(Predictor, TiffBelowEightBits) {
    // 4 bits per component, 1 colour, 4 columns: deltas 1,1,1,1 -> 1,2,3,4.
    PredictorDecoder d({2, 4, 1, 4}, [](const std::string&) {});
    EXPECT_EQ(run_decoder(d, {0x11, 0x11}), (std::vector<uint8_t>{0x12, 0x34}));
    // 8 bits, 3 colours: each component adds the one a pixel to the left.
    PredictorDecoder rgb({2, 2, 3, 8}, [](const std::string&) {});
    EXPECT_EQ(run_decoder(rgb, {1, 2, 3, 1, 1, 1}), (std::vector<uint8_t>{1, 2, 3, 2, 3, 4}));
}

TEST(Flate, RoundTripAndCorruption) {
    std::vector<uint8_t> data = noise(100000, 3);
    std::vector<uint8_t> packed;
    FlateEncoder encoder(9, [](const std::string&) {});
    encoder.encode(data, packed);
    encoder.finish(packed);
    EXPECT_LT(packed.size(), data.size());

    FlateDecoder decoder([](const std::string&) {});
    EXPECT_EQ(run_decoder(decoder, packed, 1000, 256), data);

    packed[packed.size() / 2] ^= 0x55;
    packed[packed.size() / 2 + 1] ^= 0xAA;
    Messages m;
    FlateDecoder broken(m.sink());
    run_decoder(broken, packed);
    ASSERT_FALSE(m.list.empty());
    EXPECT_EQ(m.list[0].rfind("ERROR: FlateDecode_Read ", 0), 0u) << m.list[0];
}

// Encoders one after another, of one level and of others, one left
// unfinished among them, each write the stream zlib writes for its level
// from a fresh start.
TEST(Flate, EachEncoderWritesTheStreamOfAFreshStart) {
    struct Case {
        int level;
        unsigned seed;
        bool finished;
    };
    const Case cases[] = {{6, 1, true}, {6, 2, true}, {9, 3, true}, {6, 4, false},
                          {6, 5, true}, {1, 6, true}, {-1, 7, true}, {6, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.seed));
        // Text of a page's content: numbers and words that repeat.
        std::string text;
        std::mt19937 random(c.seed);
        for (int i = 0; i < 4000; ++i)
            text += std::to_string(random() % 700) + " " + (random() % 3 ? "Td [(word)-333(other)]TJ\n" : "l\n");
        const std::vector<uint8_t> data(text.begin(), text.end());
        std::vector<uint8_t> packed;
        FlateEncoder encoder(c.level, [](const std::string&) {});
        encoder.encode(data, packed);
        if (!c.finished)
            continue;
        encoder.finish(packed);
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        std::vector<uint8_t> fresh(size);
        ASSERT_EQ(compress2(fresh.data(), &size, data.data(), static_cast<uLong>(data.size()),
                            c.level < 0 ? Z_DEFAULT_COMPRESSION : c.level),
                  Z_OK);
        fresh.resize(size);
        EXPECT_EQ(packed, fresh);
    }
}

// Hostile input ends every decoder cleanly.
TEST(Codecs, RandomInputEndsCleanly) {
    auto quiet = [](const std::string&) {};
    for (unsigned seed = 0; seed < 50; ++seed) {
        std::vector<uint8_t> in = noise(2000, seed);
        for (auto& b : in)
            b = static_cast<uint8_t>(b * 37 + seed);
        Ascii85Decoder a(quiet);
        run_decoder(a, in, 7, 5);
        AsciiHexDecoder h(quiet);
        run_decoder(h, in, 7, 5);
        LzwDecoder l(quiet);
        run_decoder(l, in, 7, 5);
        RunLengthDecoder r;
        run_decoder(r, in, 7, 5);
        PfbDecoder p(quiet);
        run_decoder(p, in, 7, 5);
        FlateDecoder f(quiet);
        run_decoder(f, in, 7, 5);
        PredictorDecoder png({15, 7, 3, 8}, quiet);
        run_decoder(png, in, 7, 5);
    }
}

}  // namespace
