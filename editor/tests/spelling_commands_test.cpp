// The prologs' spelling commands (texmf/Spell/spelling.ps) over the
// English dictionary the build makes, found as "spell" files through the
// installation's TEXMF.INI.
#include <filesystem>

#include "editor/tests/psedit_fixture.h"
#include "build_paths.h"

namespace {

// Both loops over 0 to 255 first map each code to itself, and the letter loops then overwrite the
// ranges that have a counterpart: 65 becomes 97 in lccode-, 97 becomes 65 in uccode-. The identity
// loops must therefore come first.
constexpr const char* kCatcodes =
    "catcode 123 1 put catcode 125 2 put catcode 36 3 put catcode 92 0 put "
    "0 1 255 { lccode- exch dup put } for 0 1 255 { uccode- exch dup put } for "
    "65 1 90 { lccode- exch dup 32 add put } for 97 1 122 { uccode- exch dup 32 sub put } for ";

class SpellingCommands : public PSEditTest {
protected:
    void SetUp() override {
        PSEditTest::SetUp();
        if (!std::filesystem::exists(std::string(PELLIX_BINARY_DIR) + "/texmf/Spell/american.wrd"))
            GTEST_SKIP() << "no dictionary built (Debian package wamerican)";
        // The tables are filled in the same program, ahead of the run of spelling.ps, and
        // .spellload below needs the procedures that run defines.
        ASSERT_EQ(Run(std::string(kCatcodes) + "(" + PELLIX_SOURCE_DIR + "/texmf/Spell/spelling.ps) run"), 0);
        ASSERT_EQ(Eval("(Test) .spellload"), "true") << (Messages().empty() ? "" : Messages().back());
    }
    // A scratch buffer with lines of text (PostScript string syntax).
    void Buffer(const std::string& text) {
        // The text is pasted between PostScript parentheses, so a backslash is unescaped twice:
        // \\\\emph in a C++ literal reaches the buffer as \emph.
        ASSERT_EQ(Run("(*text*) loadbuffer pop 0 0 (" + text + ") insert pop pop 0 0 0 0 20 4 attachview 0 0 setcursor"),
                  0);
    }
    // The words the text view marks as misspelled, line by line.
    std::vector<std::string> misspelled(int lines) {
        std::vector<std::string> words;
        for (int l = 0; l < lines; ++l) {
            for (int column = 0;;) {
                // On success only the top result is kept, the column just past the word, and the
                // next search resumes there. -1 ends the line.
                std::string found = Eval(std::to_string(l) + " line " + std::to_string(column) +
                                         " Parse-TeXLine { exch pop } { -1 } ifelse");
                if (found == "-1" || found.empty() || found[0] == 'e') break;
                std::string word = Eval("ParsedWord length");
                column = std::stoi(found);
                // The word starts at its end column less its length: "mistaks" ends at 15 and is 7
                // long, so it starts at 8.
                std::string text = Eval(std::to_string(l) + " line " + std::to_string(column - std::stoi(word)) + " " +
                                        word + " getinterval");
                words.push_back(text.substr(1, text.size() - 2));
            }
        }
        return words;
    }
};

TEST_F(SpellingCommands, AParagraphWithThreeMisspellingsShowsExactlyThose) {
    Buffer("The quick brown fox jumps over the lazy dog near the river bank.\\n"
           "Speling mistaks are comon in first drafts, and \\\\emph{careful} writers\\n"
           "read their text twice before they send it to the printer.");
    EXPECT_EQ(misspelled(3), (std::vector<std::string>{"Speling", "mistaks", "comon"}));
}

TEST_F(SpellingCommands, SuggestionsOfferTheWordMeant) {
    // The loop leaves true only when a suggestion equals the wanted word.
    EXPECT_EQ(Eval("(mistaks) .suggestions { (mistakes) eq { true exit } if } forall"), "true");
    EXPECT_EQ(Eval("(Comon) .suggestions { (Common) eq { true exit } if } forall"), "true");
}

}  // namespace
