// The scanner, on texts read through memory streams.
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/objtext.h"
#include "ps/scanner.h"
#include "ps/stream.h"

using namespace pstest;

namespace {

class PsScanner : public Kernel {
protected:
    // Scans text to its end; the tokens in order and the error that ended
    // the scan (endoffile for a clean end).
    std::vector<PSObject> scan(const std::string& text, int32_t* error, int reset = 1) {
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
    PSObject one(const std::string& text) {
        int32_t error;
        std::vector<PSObject> tokens = scan(text, &error);
        EXPECT_EQ(error, PSE_endoffile) << text;
        EXPECT_EQ(tokens.size(), 1u) << text;
        return tokens.empty() ? PS_make_null() : tokens[0];
    }
    std::string bytes(const std::string& text) {
        PSObject s = one(text);
        EXPECT_EQ(PS_typeof(s), PS_STRING) << text;
        return PS_typeof(s) == PS_STRING ? std::string(s.value.string, s.length) : "";
    }
    std::vector<std::string> keep_;
};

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
    EXPECT_EQ(bytes("<41 42 4>"), "AB@");
    {
        MessageCapture messages;
        EXPECT_EQ(bytes("<4G>"), "@");
        EXPECT_TRUE(messages.contains("Invalid code scanned in hex string: "));
    }
    EXPECT_EQ(bytes("<~87cURD_*#TDfTZ)+WrKp~>"), "Hello, world! 12");
    EXPECT_EQ(bytes("<~z~>"), std::string(4, '\0'));
}

TEST_F(PsScanner, LongStringsAreKeptWhole) {
    std::string hex(100000, 'a');
    EXPECT_EQ(bytes("<" + hex + ">").size(), 50000u);
    std::string plain(300000, 'x');
    EXPECT_EQ(bytes("(" + plain + ")"), plain);
}

TEST_F(PsScanner, DelimitersAndSpecialNames) {
    int32_t error;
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

TEST_F(PsScanner, NumbersAndNames) {
    const struct {
        const char* source;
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
        {"1.5abc", "1.5abc", PS_NAME},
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
    std::vector<PSObject> t = scan("//add", &error);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(PS_typeof(t[0]), PS_OPERATOR);
    EXPECT_EQ(t[0].value.word, 12u);
    scan("//no-such-key-anywhere", &error);
    EXPECT_EQ(error, PSE_undefined);
}

TEST_F(PsScanner, LongNamesStayWhole) {
    std::string name(200, 'n');
    PSObject o = one("/" + name + " ");
    size_t n;
    PS_nametext(static_cast<int32_t>(o.value.word), &n);
    EXPECT_EQ(n, 200u);
}

TEST_F(PsScanner, ProceduresNest) {
    PSObject p = one("{ 1 { 2 } }");
    ASSERT_EQ(p.type, PS_ARRAY | PS_EXEC);
    ASSERT_EQ(p.length, 2u);
    EXPECT_EQ(p.value.array[0].value.integer, 1);
    EXPECT_EQ(p.value.array[1].type, PS_ARRAY | PS_EXEC);
    EXPECT_EQ(PS_ocount, 0);
    PS_Packing = 1;
    PSObject packed = one("{ 1 { 2 } }");
    PS_Packing = 0;
    EXPECT_EQ(packed.type, PS_PACKEDARRAY | PS_EXEC | PS_NOWRITE);
    EXPECT_EQ(packed.value.array[1].type, PS_PACKEDARRAY | PS_EXEC | PS_NOWRITE);
    PSObject empty = one("{}");
    EXPECT_EQ(empty.length, 0u);
}

TEST_F(PsScanner, DeepNestingIsKeptNotFlattened) {
    std::string text = std::string(100, '{') + "7" + std::string(100, '}');
    PSObject p = one(text);
    int depth = 1;
    while (p.length == 1 && PS_typeof(p.value.array[0]) == PS_ARRAY) {
        p = p.value.array[0];
        ++depth;
    }
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(p.value.array[0].value.integer, 7);
}

TEST_F(PsScanner, CommentsAndLineEnds) {
    int32_t error;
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
    scan("<~abc", &error);
    EXPECT_EQ(error, PSE_syntaxerror);
    scan("{ 1 2", &error);
    EXPECT_EQ(error, PSE_syntaxerror);
    EXPECT_EQ(PS_ScanDepth(), 0);
    std::vector<PSObject> t = scan("} 5", &error);
    EXPECT_TRUE(messages.contains("Too many }}}}}'s"));
    ASSERT_EQ(t.size(), 1u);
}

TEST_F(PsScanner, OpenProcedureContinuesInTheNextText) {
    int32_t error;
    std::vector<PSObject> first = scan("{ 1 2", &error, 0);
    EXPECT_EQ(error, PSE_endoffile);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(PS_ScanDepth(), 1);
    std::vector<PSObject> second = scan("3 }", &error, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].length, 3u);
    EXPECT_EQ(PS_ocount, 0);
}

TEST_F(PsScanner, FullStackDuringCollectionIsALimitcheck) {
    MessageCapture messages;
    PS_ocount = PS_OSTACK_SIZE - 3;
    int32_t error;
    scan("{ 1 2 3 4 5 }", &error);
    EXPECT_EQ(error, PSE_limitcheck);
    EXPECT_EQ(PS_ocount, PS_OSTACK_SIZE - 3);
    EXPECT_EQ(PS_ScanDepth(), 0);
    EXPECT_TRUE(messages.contains("Operand stack overflow in process of procedure collection"));
}

TEST_F(PsScanner, TokensCarryTheSaveLevel) {
    ASSERT_GE(VM_Save(&PS_LocalVM), 0);
    PSObject s = one("(x)");
    VM_Restore(&PS_LocalVM, PS_SaveLevel() - 1);
    EXPECT_EQ(s.save & 0x0F, 1);
}

}  // namespace
