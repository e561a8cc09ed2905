// The token form of the scanner, on a VM file body made here.
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/objtext.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/tokenmode.h"

using namespace pstest;
namespace M = PSTokenMask;

namespace {

// The header of a VM file with the given token texts and pool strings.
std::vector<unsigned char> header(const std::vector<std::string>& tokens, const std::vector<std::string>& strings) {
    std::vector<unsigned char> pool;
    pool.push_back(static_cast<unsigned char>(strings.size() & 0xFF) ^ M::POOL_COUNT);
    pool.push_back(static_cast<unsigned char>(strings.size() >> 8));
    // Offsets count from the start of the pool, so the first string begins behind the two count
    // bytes and the 3-byte entries. For {"hello", "w"} that is 2 + 3 * 3 = 11, and the entries
    // hold 11, 16 and 17.
    uint32_t offset = static_cast<uint32_t>(2 + 3 * (strings.size() + 1));
    std::vector<uint32_t> offsets;
    for (const std::string& s : strings) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(s.size());
    }
    // One entry more than there are strings: it tells the reader where the last string ends.
    offsets.push_back(offset);
    for (uint32_t o : offsets) {
        pool.push_back(static_cast<unsigned char>(o & 0xFF) ^ M::POOL_OFFSET);
        pool.push_back(static_cast<unsigned char>(o >> 16));
        pool.push_back(static_cast<unsigned char>(o >> 8));
    }
    for (const std::string& s : strings)
        for (char c : s) pool.push_back(static_cast<unsigned char>(c) ^ M::POOL_STRING);
    std::vector<unsigned char> out;
    out.push_back(static_cast<unsigned char>(pool.size() & 0xFF) ^ M::POOL_SIZE);
    out.push_back(static_cast<unsigned char>(pool.size() >> 16));
    out.push_back(static_cast<unsigned char>(pool.size() >> 8));
    out.insert(out.end(), pool.begin(), pool.end());
    out.push_back(static_cast<unsigned char>(tokens.size() & 0xFF) ^ M::TOKEN_COUNT);
    out.push_back(static_cast<unsigned char>(tokens.size() >> 8));
    for (const std::string& t : tokens) {
        out.push_back(static_cast<unsigned char>(t.size()) ^ M::TOKEN_LENGTH);
        for (char c : t) out.push_back(static_cast<unsigned char>(c) ^ M::TOKEN_TEXT);
    }
    return out;
}

class PsTokenMode : public Kernel {
protected:
    // The token tables are global and would outlive the test if they were not freed here.
    void TearDown() override { VM_FreeTokenTables(); }

    // Reads the header from file, then scans the body in token form.
    int32_t load(const std::vector<unsigned char>& file, std::vector<PSObject>* tokens) {
        data_ = file;
        int index;
        EXPECT_EQ(PS_stringfile(data_.data(), static_cast<int32_t>(data_.size()), &index), 0);
        PSStream* s = PS_fileptr(index);
        int32_t error = VM_ReadTokenHeader(s);
        if (error == 0) {
            // Bit 0 makes PS_token read the body in token form. The loop runs until an error, so a
            // body read to its end makes load return PSE_endoffile, not 0.
            s->flags |= 1;
            PSObject token;
            while ((error = PS_token(s, &token, 1)) == 0) tokens->push_back(token);
        }
        PS_closefile(index);
        return error;
    }
    std::vector<unsigned char> data_;
};

// With ten tokens, the tens of an index select the kind and the units the token: 5, 15 and 25 all
// reach "add".
const std::vector<std::string> kTokens = {"0", "1", "2", "3", "4", "add", "/x", "(s)", "7", "8"};

TEST_F(PsTokenMode, BytesSelectTableEntriesValuesAndStrings) {
    std::vector<unsigned char> file = header(kTokens, {"hello", "w"});
    // Bytes 30 and 31 are pool strings 0 and 1; the pair 224, 30 is 0 * 256 + 30, string 0 again
    // in the two-byte form. The last six bytes spell { add { 2 } }, a single token whose second
    // element is the inner procedure.
    for (unsigned char b : {5, 15, 25, 30, 31, 224, 30, 252, 1, 253, 254, 5, 254, 2, 255, 255}) file.push_back(b);
    std::vector<PSObject> t;
    ASSERT_EQ(load(file, &t), PSE_endoffile);
    ASSERT_EQ(t.size(), 10u);
    EXPECT_STREQ(PS_objtext(t[0]), "add");
    EXPECT_STREQ(PS_objtext(t[1]), "/add");
    EXPECT_STREQ(PS_objtext(t[2]), ".add.");
    EXPECT_STREQ(PS_objtext(t[3]), "(hello)");
    EXPECT_STREQ(PS_objtext(t[4]), "(w)");
    EXPECT_STREQ(PS_objtext(t[5]), "(hello)");
    EXPECT_EQ(PS_typeof(t[6]), PS_MARK);
    EXPECT_EQ(t[7].value.integer, 1);
    EXPECT_STREQ(PS_objtext(t[8]), "]");
    EXPECT_STREQ(PS_objtext(t[9]), "{size=2}-l-0");
    EXPECT_STREQ(PS_objtext(t[9].value.array[1]), "{size=1}-l-0");
}

TEST_F(PsTokenMode, BadIndexesAndHeadersAreSyntaxErrors) {
    std::vector<PSObject> t;
    std::vector<unsigned char> file = header(kTokens, {"a"});
    file.push_back(31);  // pool string 1 of 1
    EXPECT_EQ(load(file, &t), PSE_syntaxerror);

    std::vector<unsigned char> broken = header(kTokens, {"abc"});
    // Index 8 lies behind the pool size, the string count and one 3-byte entry, so this is the low
    // byte of the closing offset: 11 becomes 11 ^ 0x7F = 116, beyond the pool's 11 bytes.
    broken[3 + 2 + 3] ^= 0x7F;  // the first offset points outside the pool
    EXPECT_EQ(load(broken, &t), PSE_syntaxerror);

    // The token count divides every index of the body, so a count of zero is refused with the
    // header.
    EXPECT_EQ(load(header({}, {"a"}), &t), PSE_syntaxerror);
    EXPECT_EQ(load({}, &t), PSE_syntaxerror);  // a file that ends at once
    std::vector<unsigned char> cut = header(kTokens, {"abc"});
    // The last token, "8", takes a length byte and one character; both are gone, so reading its
    // length already runs past the end.
    cut.resize(cut.size() - 2);  // inside the last token text
    EXPECT_EQ(load(cut, &t), PSE_syntaxerror);
}

TEST_F(PsTokenMode, TokenThatFailsToScanFailsTheHeader) {
    std::vector<PSObject> t;
    // The string is never closed, and the scanner's error for that text becomes the result for the
    // whole header.
    EXPECT_EQ(load(header({"(open"}, {"a"}), &t), PSE_syntaxerror);
}

}  // namespace
