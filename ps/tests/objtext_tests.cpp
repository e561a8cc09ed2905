// Objects as text and the print line buffer.
#include <cstdio>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "ps/stream.h"
#include "build_paths.h"

using namespace pstest;

namespace {

// Checks the two ways objects become text: PS_objtext gives a short one-line form for messages,
// and PS_writeobject writes PostScript source to a stream. The later tests follow printed text
// through the line buffer, which breaks it at a fixed width and posts each piece as a message
// starting with ": ", and through PS_printjoin, which puts the pieces together again. The message
// hook is shared by the whole process, so a test that sets one also puts the previous one back.
class PsObjText : public Kernel {};

// Reals keep a dot even when whole, as in "2." and "1e+10.", which tells them from integers.
// Arrays show only their size here, not their elements.
TEST_F(PsObjText, OneLineForms) {
    PSObject array = PS_newarray(3);
    PSObject proc = Proc({I(1)});
    PSObject packed = proc;
    // Only the copy's type changes, so the same one-element array shows as a procedure in one row
    // and as a packed array in another.
    packed.type = PS_PACKEDARRAY;
    PSObject save = PS_make(PS_SAVE, 2);
    // A type without a form of its own falls back to a generic text that ends with its value, here
    // 4.
    PSObject unknown_type = PS_make(PS_UNICODESTRING, 4);
    const struct {
        PSObject object;
        const char* text;
    } table[] = {
        {PS_make_null(), "null"},
        {B(false), "false"},
        {PS_make_mark(), "-mark-"},
        {I(-12), "-12"},
        {R(2.0f), "2."},
        {R(2.5f), "2.5"},
        {R(1e10f), "1e+10."},
        {L("abc"), "/abc"},
        {X("abc"), "abc"},
        {PS_make_operator(12), ".add."},
        {S("a(b)\\\n\r"), "(a\\(b\\)\\\\\\n\\r)"},
        {S(std::string("\0", 1)), "(\\0)"},
        {save, "-save:2-"},
        {array, "[size=3]-l-0"},
        {proc, "{size=1}-l-0"},
        {packed, "[Size=1]"},
        {PS_dictobject(PS_newdict(10)), "-dict:0/10-"},
        {unknown_type, "-d:0,4-"},
    };
    for (const auto& row : table) EXPECT_STREQ(PS_objtext(row.object), row.text);
}

TEST_F(PsObjText, SystemdictNamesItsDictionaries) {
    PSObject status = PS_dictobject(PS_statusdict);
    // rfind with position 0 tests for a prefix; the counts after the colon depend on what the
    // dictionary holds.
    EXPECT_EQ(std::string(PS_objtext(status)).rfind("-statusdict:", 0), 0u);
}

TEST_F(PsObjText, LongStringIsCut) {
    std::string text = PS_objtext(S(std::string(200, 'w')));
    EXPECT_LT(text.size(), 160u);
    // The cut keeps the closing parenthesis, so the text still reads as a string.
    EXPECT_EQ(text.substr(text.size() - 4), "...)");
}

TEST_F(PsObjText, LongFileNameStaysInTheBuffer) {
    static const unsigned char data[] = "x";
    int index;
    ASSERT_EQ(PS_stringfile(data, 1, &index), 0);
    std::string long_name(400, 'f');
    char* saved = PS_fileptr(index)->name;
    PS_fileptr(index)->name = long_name.data();
    std::string text = PS_objtext(PS_fileobject(index));
    // The stream gets its own name back before it is closed, as long_name's memory belongs to the
    // std::string.
    PS_fileptr(index)->name = saved;
    PS_closefile(index);
    EXPECT_LT(text.size(), 160u);
    EXPECT_EQ(text.rfind("-file(", 0), 0u);
}

// Writes the object to a file in the build folder, reads the text back and removes the file. The
// result of PS_writeobject goes to error, so a caller can check a failure without looking at the
// text. Every call uses the same path.
std::string written(const PSObject& object, int depth, int32_t* error) {
    std::string path = std::string(PELLIX_BINARY_DIR) + "/ps_writeobject.txt";
    int index;
    EXPECT_EQ(PS_file(path.c_str(), "wb", &index), 0);
    *error = PS_writeobject(object, PS_fileptr(index), depth);
    PS_closefile(index);
    FILE* f = std::fopen(path.c_str(), "rb");
    // The read stops at 511 bytes, so a longer form would come back cut.
    char buffer[512] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    std::remove(path.c_str());
    return std::string(buffer, n);
}

TEST_F(PsObjText, PostScriptForms) {
    PSObject array = PS_newarray(3);
    array.value.array[0] = I(1);
    array.value.array[1] = S("a\n(");
    array.value.array[2] = L("b");
    int32_t error;
    EXPECT_EQ(written(array, 10, &error), "[1 (a\\n\\() /b ]");
    EXPECT_EQ(error, 0);
    PSObject outer = Proc({array, X("add"), PS_make_operator(3), R(0.5f), PS_make_null()});
    EXPECT_EQ(written(outer, 10, &error), "{[1 (a\\n\\() /b ]add dup 0.5 null }");
    // The inner array lies one level too deep for a depth of 1, while 10 was enough above.
    written(outer, 1, &error);
    EXPECT_EQ(error, PSE_limitcheck);
    written(PS_dictobject(PS_userdict), 10, &error);
    EXPECT_EQ(error, PSE_typecheck);
}

TEST_F(PsObjText, PrintBufferBreaksLines) {
    MessageCapture messages;
    std::string solid(200, 's');
    // 200 characters without a space break at the width into 75, 75 and 50; the flush posts the
    // last piece, which no newline ended.
    PS_printwrite(solid.data(), 200);
    PS_printflush();
    ASSERT_EQ(messages.lines().size(), 3u);
    EXPECT_EQ(messages.lines()[0], ": " + std::string(75, 's'));
    EXPECT_EQ(messages.lines()[2], ": " + std::string(50, 's'));

    MessageCapture words;
    std::string text;
    // The words and their spaces come to 129 characters, so at least one break must fall between
    // words.
    for (int i = 0; i < 20; ++i) text += (i ? " word" : "word") + std::to_string(i);
    PS_printwrite(text.data(), static_cast<int>(text.size()));
    PS_printwrite("\n", 1);
    ASSERT_GE(words.lines().size(), 2u);
    for (const std::string& line : words.lines()) {
        EXPECT_LE(line.size(), 2u + 75u);
        // The space at which a line breaks is dropped, not left at its end.
        EXPECT_NE(line.back(), ' ');
    }
    EXPECT_EQ(words.lines()[0].substr(2, 5), "word0");
}

// A hook that shows every message as one line gets a printed line whole,
// however often the width broke it, and messages posted between its pieces
// on their own.
std::vector<std::string> joined_lines;
// PS_printjoin returns true once it has a whole line to show; until then the hook records nothing.
int join_hook(const char* text, const char* suffix) {
    std::string line;
    if (PS_printjoin(text, suffix, line)) joined_lines.push_back(line);
    return 0;
}

TEST_F(PsObjText, PrintedLinesReachAJoiningHookWhole) {
    const std::string path = "/tmp/" + std::string(40, 'd') + "/" + std::string(40, 'e') + "/missing.dvi";
    const std::string message = "ERROR: Can't open " + path + " as a DVI file";
    const std::string solid(200, 's');
    const std::string endless(3000, 'x');
    const struct {
        std::string printed;
        std::string between;  // posted after the first piece, before the line ends
        std::vector<std::string> shown;
    } cases[] = {
        {message + "\n", "", {": " + message}},
        {solid + "\n", "", {": " + solid}},
        {"short\n" + message + "\nafter\n", "", {": short", ": " + message, ": after"}},
        {message + "\n", "INFO: meanwhile", {"INFO: meanwhile", ": " + message}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        joined_lines.clear();
        PSMessageHook previous = PS_SetMessageHook(join_hook);
        // Each printed text must be longer than this, or the size of the second piece would wrap
        // around. The shortest, message with its newline, has 131 characters.
        const size_t first_piece = 100;  // past the width, before the line ends
        PS_printwrite(c.printed.data(), static_cast<int>(first_piece));
        // The line is still unfinished here, so this message is shown ahead of it.
        if (!c.between.empty()) PS_Message(c.between.c_str(), nullptr);
        PS_printwrite(c.printed.data() + first_piece, static_cast<int>(c.printed.size() - first_piece));
        PS_SetMessageHook(previous);
        EXPECT_EQ(joined_lines, c.shown);
    }

    // A line that never ends still shows, in long pieces that hold all of it.
    joined_lines.clear();
    PSMessageHook previous = PS_SetMessageHook(join_hook);
    PS_printwrite(endless.data(), static_cast<int>(endless.size()));
    PS_printflush();
    PS_SetMessageHook(previous);
    std::string all;
    for (const std::string& line : joined_lines) {
        // The bound allows for the ": " prefix and for one more piece of print width on top of
        // 1024 characters.
        EXPECT_LE(line.size(), 2u + 1024u + PS_PRINT_WIDTH);
        // Without the prefixes the pieces must add up to exactly what was printed.
        all += line.substr(2);
    }
    EXPECT_GT(joined_lines.size(), 1u);
    EXPECT_EQ(all, endless);
}

TEST_F(PsObjText, StackPrinterExpandsArrays) {
    MessageCapture messages;
    PSObject array = PS_newarray(2);
    array.value.array[0] = I(7);
    array.value.array[1] = S("x");
    PS_push(I(1));
    PS_push(array);
    // Unlike PS_objtext, the stack printer writes out the elements of an array, and the line is
    // posted without a flush from the test.
    PS_printstack();
    ASSERT_EQ(messages.lines().size(), 1u);
    EXPECT_EQ(messages.lines()[0], ": Operand stack: [1 [7 (x)]]");
}

}  // namespace
