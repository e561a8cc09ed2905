// The scanner, on texts read through memory streams.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/objtext.h"
#include "ps/scanner.h"
#include "ps/stream.h"

using namespace pstest;

namespace {

// Feeds source text to PS_token through a memory stream and hands back the objects for the tests
// to inspect. scan collects tokens until PS_token reports an error, one narrows that to a text of
// exactly one token, and bytes narrows it further to a string. With the default reset of 1 a
// procedure still open at the end of the text is a syntaxerror; with 0 it stays open for the
// following scan.
class PsScanner : public Kernel {
protected:
    // Scans text to its end; the tokens in order and the error that ended
    // the scan (endoffile for a clean end).
    std::vector<PSObject> scan(const std::string& text, int32_t* error, int reset = 1) {
        // The stream gets a bare pointer to these bytes, so the copy has to stay put until
        // PS_closefile below. The reference is good until the next push_back, which cannot come
        // before this scan has closed its stream.
        keep_.push_back(text);
        const std::string& kept = keep_.back();
        int index;
        EXPECT_EQ(PS_stringfile(reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int32_t>(kept.size()), &index), 0);
        std::vector<PSObject> tokens;
        PSObject token;
        while ((*error = PS_token(PS_fileptr(index), &token, reset)) == 0) tokens.push_back(token);
        PS_closefile(index);
        return tokens;
    }
    // The checks here do not end the test, so a text without tokens yields a null object instead
    // of an index past the end; the caller's own check of the type then fails too.
    PSObject one(const std::string& text) {
        int32_t error;
        std::vector<PSObject> tokens = scan(text, &error);
        EXPECT_EQ(error, PSE_endoffile) << text;
        EXPECT_EQ(tokens.size(), 1u) << text;
        return tokens.empty() ? PS_make_null() : tokens[0];
    }
    // The result is built from the object's length, not up to a zero byte, so a string such as the
    // one from (\400) keeps its zero. The type is tested again before value.string is read,
    // because EXPECT_EQ lets a wrong object through.
    std::string bytes(const std::string& text) {
        PSObject s = one(text);
        EXPECT_EQ(PS_typeof(s), PS_STRING) << text;
        return PS_typeof(s) == PS_STRING ? std::string(s.value.string, s.length) : "";
    }
    std::vector<std::string> keep_;
};

// An octal escape takes at most three digits: \0612 is 061, the character 1, followed by a plain
// 2. \400 is 256, which leaves 0 in eight bits. A bare CR or CR LF in the string becomes one
// newline, while a backslash before the line end removes it altogether.
TEST_F(PsScanner, StringEscapesAndNesting) {
    const struct {
        const char* source;
        std::string expected;
    } table[] = {
        {"(a(b)c)", "a(b)c"},
        {"(a\\051)", "a)"},
        {"(\\0612)", "12"},
        {"(\\1a)", std::string("\x01" "a")},
        {"(\\1)", std::string("\x01")},
        // What ends a short octal escape is string text again.
        {"(\\101\\60\\0061)", "A0\x06" "1"},
        {"(\\7\\n)", "\a\n"},
        {"(\\12(x))", "\n(x)"},
        {"(\\1\r\nz)", "\x01\nz"},
        {"(x\\\ny)", "xy"},
        {"(x\\\r\ny)", "xy"},
        {"(a\r\nb\rc)", "a\nb\nc"},
        {"(\\b\\f\\n\\r\\t\\q)", "\b\f\n\r\tq"},
        {"(\\400)", std::string(1, '\0')},
        {"()", ""},
    };
    for (const auto& row : table) EXPECT_EQ(bytes(row.source), row.expected) << row.source;
}

TEST_F(PsScanner, HexAndBase85Strings) {
    // An odd count of hex digits is filled up with a zero: the last 4 becomes 40 hex, which is @.
    EXPECT_EQ(bytes("<41 42 4>"), "AB@");
    {
        MessageCapture messages;
        // The bad digit is reported but does not end the scan; the string is the same single byte
        // that 4 alone would give.
        EXPECT_EQ(bytes("<4G>"), "@");
        EXPECT_TRUE(messages.contains("Invalid code scanned in hex string: "));
    }
    // Four full groups of five digits give 16 bytes, so no partial group is involved here.
    EXPECT_EQ(bytes("<~87cURD_*#TDfTZ)+WrKp~>"), "Hello, world! 12");
    EXPECT_EQ(bytes("<~z~>"), std::string(4, '\0'));
    // The ASCII85 decoder reads the string and reports bad data; the
    // string keeps what came before it, and the scan goes on after it.
    const struct {
        const char* source;
        std::string string;
        // A null pointer means that no message containing ERROR may appear.
        const char* message;
        // Counts the string and what is scanned after it. After the bad { the scan resumes at "~>
        // 1", which gives ~, > and 1, so four with the string. Had the { been left in the input,
        // it would have opened a procedure.
        size_t tokens;
    } table[] = {
        {"<~87cURD]i~> 1", "Hello ", nullptr, 2},
        {"<~87cUR D]i\n~>", "Hello ", nullptr, 1},
        {"<~87cURD]i", "Hello ", nullptr, 1},  // the end of the stream ends it
        {"<~87czURD~> 1", "", "ASCII85Decode ERROR: Invalid data in input streem: z", 4},
        {"<~87cUR{~> 1", "Hell", "ASCII85Decode ERROR: Invalid data in input streem: {", 4},
        {"<~87cURD~x 1", "Hell", "ASCII85Decode ERROR: Invalid end of data", 2},
        {"<~8~> 1", "", nullptr, 2},  // a final group of one digit gives nothing
    };
    // In the first three rows 87cUR decodes to "Hell" and the three digits D]i give two more
    // bytes, "o ", since a final group yields one byte less than it has digits.
    for (const auto& row : table) {
        MessageCapture messages;
        int32_t error;
        std::vector<PSObject> t = scan(row.source, &error);
        EXPECT_EQ(t.size(), row.tokens) << row.source;
        ASSERT_FALSE(t.empty());
        ASSERT_EQ(PS_typeof(t[0]), PS_STRING) << row.source;
        EXPECT_EQ(std::string(t[0].value.string, t[0].length), row.string) << row.source;
        if (row.message) EXPECT_TRUE(messages.contains(row.message)) << row.source;
        else EXPECT_FALSE(messages.contains("ERROR")) << row.source;
    }
}

// Beyond the scanner's room a hexadecimal or ASCII85 string keeps what
// fitted (said once) and the scan goes on after it; a text string is a
// limitcheck.
TEST_F(PsScanner, StringsBeyondTheRoom) {
    const size_t room = PS_MAX_SCANNED_STRING;
    std::string ascii85_group = "87cUR";  // "Hell"
    std::string ascii85;
    // The division may drop up to three bytes, and the three extra groups add twelve, so the
    // decoded text is at least nine bytes over the room whatever its size.
    for (size_t i = 0; i < room / 4 + 3; ++i) ascii85 += ascii85_group;
    const struct {
        std::string source;
        const char* message;
        int32_t error;
    } table[] = {
        {"<" + std::string(2 * room + 10, 'a') + "> 5", "ERROR: Too long hex string, pool overflow...", 0},
        {"<~" + ascii85 + "~> 5", "ERROR: Stack overflow in reading ASCII85 string.", 0},
        {"(" + std::string(room + 10, 'a') + ") 5", "ERROR: Too long ascii string, pool overflow...", PSE_limitcheck},
    };
    for (const auto& row : table) {
        MessageCapture messages;
        int32_t error;
        std::vector<PSObject> t = scan(row.source, &error);
        EXPECT_TRUE(messages.contains(row.message)) << row.message;
        // The three expected messages share the word "overflow", so a count of one shows that the
        // bytes beyond the first that did not fit are dropped without another message.
        EXPECT_EQ(messages.count("overflow"), 1) << row.message;
        // A limitcheck ends the scan, so this row has no string or following 5 to look at.
        if (row.error) {
            EXPECT_EQ(error, row.error);
            continue;
        }
        EXPECT_EQ(error, PSE_endoffile);
        ASSERT_EQ(t.size(), 2u) << row.message;
        EXPECT_EQ(t[0].length, room);
        EXPECT_EQ(t[1].value.integer, 5);
    }
}

// Both results must stay within PS_MAX_SCANNED_STRING: 100000 hex digits need 50000 bytes, and the
// text string needs 300000. Lowering the room below that turns the second scan into a limitcheck.
TEST_F(PsScanner, LongStringsAreKeptWhole) {
    std::string hex(100000, 'a');
    EXPECT_EQ(bytes("<" + hex + ">").size(), 50000u);
    std::string plain(300000, 'x');
    EXPECT_EQ(bytes("(" + plain + ")"), plain);
}

TEST_F(PsScanner, DelimitersAndSpecialNames) {
    int32_t error;
    // A lone > and a slash with nothing after it are tokens rather than errors, which is why seven
    // objects come back.
    std::vector<PSObject> t = scan("<< >> [ ] > /a /", &error);
    ASSERT_EQ(t.size(), 7u);
    EXPECT_STREQ(PS_objtext(t[0]), "<<");
    EXPECT_STREQ(PS_objtext(t[1]), ">>");
    EXPECT_EQ(PS_typeof(t[2]), PS_MARK);
    EXPECT_STREQ(PS_objtext(t[3]), "]");
    EXPECT_STREQ(PS_objtext(t[4]), ">");
    EXPECT_STREQ(PS_objtext(t[5]), "/a");
    EXPECT_EQ(t[6].value.word, 0u);  // the empty literal name
}

// A token that does not fit the number syntax falls back to a name instead of failing: 2#102 has a
// digit outside its base and 37#1 a base above 36. Decimal integers past 32 bits become reals, but
// a radix number wraps, so 16#FFFFFFFF is -1.
TEST_F(PsScanner, NumbersAndNames) {
    const struct {
        const char* source;
        // Reals appear here with six significant digits, so 2147483648 is compared as 2.14748e+09
        // and a small error in its value would not show.
        const char* text;  // one-line form
        uint8_t type;
    } table[] = {
        {"2147483647", "2147483647", PS_INTEGER},
        {"-2147483648", "-2147483648", PS_INTEGER},
        {"2147483648", "2.14748e+09", PS_REAL},
        {"-0", "0", PS_INTEGER},
        {"+5", "5", PS_INTEGER},
        {"1e5", "100000.", PS_REAL},
        {"1.5E-3", "0.0015", PS_REAL},
        {"1e+", "1.", PS_REAL},
        {"1e", "1e", PS_NAME},
        {"1e+x", "1e+x", PS_NAME},
        {"36#z", "35", PS_INTEGER},
        {"37#1", "37#1", PS_NAME},
        {"16#FFFFFFFF", "-1", PS_INTEGER},
        {"-16#FF", "-255", PS_INTEGER},
        {"16#", "0", PS_INTEGER},
        {"2#102", "2#102", PS_NAME},
        {"5.", "5.", PS_REAL},
        {".", "0.", PS_REAL},
        {"-.", "0.", PS_REAL},
        {".5", "0.5", PS_REAL},
        {"-3.25", "-3.25", PS_REAL},
        // The text-to-double conversion takes what it can after a digit
        // that follows the point.
        {"1.5abc", "1.5", PS_REAL},
        {"1.5e3x", "1500.", PS_REAL},
        {".5x", "0.5", PS_REAL},
        {"5.x", "5.x", PS_NAME},
        {"1.e2", "100.", PS_REAL},
        {"1..5", "1..5", PS_NAME},
        {"-", "-", PS_NAME},
        {"+-1", "+-1", PS_NAME},
        {"abc", "abc", PS_NAME},
    };
    for (const auto& row : table) {
        PSObject o = one(row.source);
        EXPECT_EQ(PS_typeof(o), row.type) << row.source;
        EXPECT_STREQ(PS_objtext(o), row.text) << row.source;
    }
}

TEST_F(PsScanner, ImmediateNamesAreLookedUp) {
    int32_t error;
    // The double slash makes the scanner put the name's current value in its place, so the token
    // is the operator itself and not a name to be looked up at run time.
    std::vector<PSObject> t = scan("//add", &error);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(PS_typeof(t[0]), PS_OPERATOR);
    EXPECT_EQ(t[0].value.word, 12u);
    // A failed lookup ends the scan with its own error, before the end of the text is reached.
    scan("//no-such-key-anywhere", &error);
    EXPECT_EQ(error, PSE_undefined);
}

// A name of exactly 127 bytes is not split and leaves no empty name behind. With a slash, 126
// letters fit in the first piece, and 74 remain of the 200.
TEST_F(PsScanner, LongNamesAreSplitAt127Bytes) {
    const struct {
        std::string source;
        std::vector<size_t> lengths;  // of the names scanned
        bool first_literal;
    } table[] = {
        {std::string(200, 'n'), {127, 73}, false},
        {std::string(127, 'n') + " x", {127, 1}, false},
        // The slash counts in the 127 bytes; the rest is an executable name.
        {"/" + std::string(200, 'n'), {126, 74}, true},
    };
    for (const auto& row : table) {
        int32_t error;
        std::vector<PSObject> t = scan(row.source, &error);
        EXPECT_EQ(error, PSE_endoffile);
        ASSERT_EQ(t.size(), row.lengths.size()) << row.source;
        for (size_t i = 0; i < t.size(); ++i) {
            size_t n;
            PS_nametext(static_cast<int32_t>(t[i].value.word), &n);
            EXPECT_EQ(n, row.lengths[i]) << row.source;
            // Of the pieces, just the first one after a slash may lack the executable bit.
            EXPECT_EQ((t[i].type & PS_EXEC) == 0, i == 0 && row.first_literal) << row.source;
        }
    }
}

TEST_F(PsScanner, ProceduresNest) {
    PSObject p = one("{ 1 { 2 } }");
    ASSERT_EQ(p.type, PS_ARRAY | PS_EXEC);
    ASSERT_EQ(p.length, 2u);
    EXPECT_EQ(p.value.array[0].value.integer, 1);
    EXPECT_EQ(p.value.array[1].type, PS_ARRAY | PS_EXEC);
    // Objects of an open procedure are gathered on the operand stack, so a count of zero shows
    // that closing the procedures took them off again.
    EXPECT_EQ(PS_ocount, 0);
    // The flag is global and decides the type when a procedure is built, the inner one included.
    // It is set back right after the scan, since other tests expect plain arrays.
    PS_Packing = 1;
    PSObject packed = one("{ 1 { 2 } }");
    PS_Packing = 0;
    EXPECT_EQ(packed.type, PS_PACKEDARRAY | PS_EXEC | PS_NOWRITE);
    EXPECT_EQ(packed.value.array[1].type, PS_PACKEDARRAY | PS_EXEC | PS_NOWRITE);
    PSObject empty = one("{}");
    EXPECT_EQ(empty.length, 0u);
}

// Levels beyond 64 are flattened into the 64th: one message per excursion,
// and their bodies (objects and all) become part of the 64th level's body.
TEST_F(PsScanner, NestingBeyond64LevelsIsFlattened) {
    const struct {
        int depth;
        int innermost_length;  // objects of the deepest procedure built
        bool message;
    } table[] = {{64, 1, false}, {65, 1, true}, {100, 1, true}, {100000, 1, true}};
    for (const auto& row : table) {
        MessageCapture messages;
        std::string text = std::string(row.depth, '{') + "7" + std::string(row.depth, '}') + " 8";
        int32_t error;
        std::vector<PSObject> t = scan(text, &error);
        EXPECT_EQ(error, PSE_endoffile);
        ASSERT_EQ(t.size(), 2u) << row.depth;
        PSObject p = t[0];
        int depth = 1;
        // Walks down as long as a body is nothing but one procedure, so depth ends as the number
        // of levels really built: 64 for the 65, 100 and 100000 rows.
        while (p.length == 1 && PS_typeof(p.value.array[0]) == PS_ARRAY) {
            p = p.value.array[0];
            ++depth;
        }
        EXPECT_EQ(depth, std::min(row.depth, 64));
        EXPECT_EQ(static_cast<int>(p.length), row.innermost_length);
        EXPECT_EQ(p.value.array[0].value.integer, 7);
        // Getting 8 as a separate second token shows that the ignored opening braces were matched
        // by as many ignored closing ones; otherwise the outer procedure would close too early or
        // too late.
        EXPECT_EQ(t[1].value.integer, 8);
        EXPECT_EQ(PS_ocount, 0);
        EXPECT_EQ(messages.contains("PS_token: Too many {{{{'s, stack overflow nesting level will be ignored: 65"),
                  row.message)
            << row.depth;
        EXPECT_EQ(messages.count("Too many {{{{'s"), row.message ? 1 : 0);
    }
    // A flattened level keeps its objects in the 64th level's body.
    PSObject p = one(std::string(64, '{') + "1 { 2 { 3 } 4 } 5" + std::string(64, '}'));
    // p starts at level 1, so 63 steps reach level 64. There the braces around 2, 3 and 4 have
    // vanished, leaving 1 to 5 side by side.
    for (int i = 1; i < 64; ++i) p = p.value.array[0];
    ASSERT_EQ(p.length, 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.value.array[i].value.integer, i + 1);
}

TEST_F(PsScanner, CommentsAndLineEnds) {
    int32_t error;
    // The texts end a comment with CR LF, with CR alone and with the end of the input. The 2 needs
    // no space before its percent sign.
    std::vector<PSObject> t = scan("1 % comment\r\n2%x\r3\n%last", &error);
    EXPECT_EQ(error, PSE_endoffile);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].value.integer, 3);
}

TEST_F(PsScanner, BrokenInputGivesErrors) {
    MessageCapture messages;
    int32_t error;
    scan("(unterminated", &error);
    EXPECT_EQ(error, PSE_syntaxerror);
    scan("<41", &error);
    EXPECT_EQ(error, PSE_syntaxerror);
    scan("{ 1 2", &error);
    EXPECT_EQ(error, PSE_syntaxerror);
    // The failed scan ran with reset 1, so the open procedure is given up and cannot swallow the
    // tokens of the next text.
    EXPECT_EQ(PS_ScanDepth(), 0);
    // A closing brace without an open one is reported and skipped, leaving the 5 as the single
    // token.
    std::vector<PSObject> t = scan("} 5", &error);
    EXPECT_TRUE(messages.contains("Too many }}}}}'s"));
    ASSERT_EQ(t.size(), 1u);
}

TEST_F(PsScanner, OpenProcedureContinuesInTheNextText) {
    int32_t error;
    // With reset 0 the end of the text is a plain endoffile. The first stream is closed before the
    // second opens, so the half-built procedure must not depend on the stream it began in.
    std::vector<PSObject> first = scan("{ 1 2", &error, 0);
    EXPECT_EQ(error, PSE_endoffile);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(PS_ScanDepth(), 1);
    std::vector<PSObject> second = scan("3 }", &error, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].length, 3u);
    EXPECT_EQ(PS_ocount, 0);
}

// A full stack while a procedure is collected costs the innermost open
// procedure what it held so far; it starts again with the object that did
// not fit, and the scan goes on.
TEST_F(PsScanner, FullStackDuringCollectionResetsTheInnermostProcedure) {
    const struct {
        const char* source;
        std::vector<int> kept;  // the innermost procedure's integers
    } table[] = {
        {"{ 1 2 3 4 5 }", {5}},
        {"{ 9 { 1 2 3 4 } }", {4}},
    };
    for (const auto& row : table) {
        MessageCapture messages;
        // The expected results correspond to room for two more collected objects. In the first row
        // 1 and 2 fit, 3 starts the body again, 4 joins it and 5 starts it once more, leaving 5.
        // In the second row 9 holds one place, so 2, 3 and 4 each replace what came before.
        PS_ocount = PS_OSTACK_SIZE - 3;
        int32_t error;
        std::vector<PSObject> t = scan(row.source, &error);
        EXPECT_EQ(error, PSE_endoffile) << row.source;
        ASSERT_EQ(t.size(), 1u) << row.source;
        PSObject p = t[0];
        while (p.length && PS_typeof(p.value.array[p.length - 1]) == PS_ARRAY) {
            EXPECT_EQ(p.value.array[0].value.integer, 9);  // the outer one keeps its objects
            p = p.value.array[p.length - 1];
        }
        ASSERT_EQ(p.length, row.kept.size()) << row.source;
        for (size_t i = 0; i < row.kept.size(); ++i) EXPECT_EQ(p.value.array[i].value.integer, row.kept[i]);
        // Dropping the collected objects must not touch what lay on the stack below the procedure.
        EXPECT_EQ(PS_ocount, PS_OSTACK_SIZE - 3);
        EXPECT_TRUE(messages.contains("ERROR: Operand stack overflow in process of procedure collection"));
        PS_ocount = 0;
    }
}

TEST_F(PsScanner, TokensCarryTheSaveLevel) {
    ASSERT_GE(VM_Save(&PS_LocalVM), 0);
    PSObject s = one("(x)");
    // The object is a copy, so its save field can still be read after the restore; its string was
    // made after the save and must not be read any more. The low four bits hold the level, 1 here
    // because the test starts at level 0.
    VM_Restore(&PS_LocalVM, PS_SaveLevel() - 1);
    EXPECT_EQ(s.save & 0x0F, 1);
}

}  // namespace
