// Save and restore: the undo log, what stands in the way of a restore, the
// force form, stale save objects, the families' hooks, and freed dynamic
// dictionaries.
#include "kernel_fixture.h"

#include <string>
#include <vector>

#include "ps/runner.h"
#include "ps/save.h"
#include "ps/stream.h"

namespace {

using pstest::Kernel;
using pstest::LastErrorName;
using pstest::Stack;

class SaveRestore : public Kernel {
protected:
    void TearDown() override {
        if (PS_SaveLevel() > 0) PS_restore(0, 1);
        PS_ResetStacks();
    }
    // Runs text; "" on success, else the error's name.
    std::string Run(const char* text) { return PS_runstring(text) ? LastErrorName() : ""; }
};

TEST_F(SaveRestore, DefinitionsAndStoresComeBack) {
    ASSERT_EQ(Run("/sr-a 1 def /sr-arr [1 2 3] def /sr-g 1 dict def "
                  "save /sr-a 2 def /sr-a 3 def /sr-new 4 def sr-arr 0 99 put "
                  "sr-g /x 1 put sr-g /y 2 put sr-g /z 3 put restore"),
              "");
    EXPECT_EQ(Run("sr-a sr-arr 0 get sr-g length sr-g maxlength userdict /sr-new known"), "");
    EXPECT_EQ(Stack(), "1 1 0 2 false");
}

// Contents of strings made before a save come back with the restore,
// whichever operator changed them; strings made after it keep theirs
// until they go.
TEST_F(SaveRestore, StringContentsComeBack) {
    struct Case {
        const char* change;  // runs after "save" with (abcdef) in s
        const char* after;   // s after the restore
    } cases[] = {
        {"s 0 88 put", "(abcdef)"},
        {"s 1 (QQ) putinterval", "(abcdef)"},
        {"(xyz) s copy pop", "(abcdef)"},
        {"s 2 2 getinterval 0 (--) putinterval", "(abcdef)"},
        {"12345 s cvs pop", "(abcdef)"},
        {"255 16 s cvrs pop", "(abcdef)"},
        {"(7a7a7a>) /ASCIIHexDecode filter s readstring pop pop", "(abcdef)"},
        {"s 4330 type1encrypt pop pop", "(abcdef)"},
        {"s 0 1 put save s 1 2 put s 0 3 put restore", "(abcdef)"},
        {"s 0 88 put /t 3 string def t 0 89 put t pop", "(abcdef)"},
        // A filter's own buffer, changed by its procedure, is the filter's.
        {"{ pop dup 0 88 put } /NullEncode filter dup (xyz) writestring closefile", "(abcdef)"},
    };
    for (const Case& c : cases) {
        PS_ResetStacks();
        const std::string text = std::string("/s (abcdef) def save ") + c.change + " restore s";
        ASSERT_EQ(Run(text.c_str()), "") << c.change;
        EXPECT_EQ(Stack(), c.after) << c.change;
    }
    // Nested levels: each restore gives back what its save saw.
    PS_ResetStacks();
    ASSERT_EQ(Run("/s (abc) def save s 0 49 put save s 1 50 put s 0 51 put restore s 0 get s 1 get "
                  "3 -1 roll restore s"),
              "");
    EXPECT_EQ(Stack(), "49 98 (abc)");
}

TEST_F(SaveRestore, ANewerObjectOnTheStackStopsTheRestore) {
    pstest::MessageCapture messages;
    EXPECT_EQ(Run("save 3 string exch restore"), "invalidrestore");
    EXPECT_TRUE(messages.contains("ERROR: PS_restore: invalid operand [0]"));
    EXPECT_EQ(PS_SaveLevel(), 1);
}

TEST_F(SaveRestore, ForceCutsTheStackAndPopsNewerDictionaries) {
    ASSERT_EQ(Run("1 save pop 2 dict begin 5 string 7"), "");
    pstest::MessageCapture messages;
    EXPECT_EQ(PS_restore(0, 1), 0);
    EXPECT_TRUE(messages.contains("[1], discard 2 items"));
    EXPECT_EQ(Stack(), "1");
    EXPECT_EQ(PS_dictcount, 3);
    EXPECT_EQ(PS_SaveLevel(), 0);
}

TEST_F(SaveRestore, RestoreFromInsideAProcedureMadeAfterTheSave) {
    // A procedure made after the save is in the way only while objects of
    // it are still to run: restore would free the body being read.
    struct Case {
        const char* text;
        const char* error;
        const char* stack;
    };
    for (const Case& c : {
             Case{"save /sr-p { restore 1 } def /sr-p load exec", "invalidrestore", ""},
             Case{"save /sr-p { restore } def /sr-q { sr-p 3 } def sr-q", "invalidrestore", ""},
             // A loop holds its body to run it again.
             Case{"save 1 { restore } repeat", "invalidrestore", ""},
             // xfig's prolog: the procedure's last object is the restore.
             Case{"save /sr-rs { restore } bind def 5 exch sr-rs", "", "5"},
             Case{"save { restore } exec 6", "", "6"},
             Case{"save true { restore } if 7", "", "7"},
             Case{"save /sr-p { restore } def false { 1 } { sr-p } ifelse 8", "", "8"},
             // A procedure older than the save may restore anywhere in it.
             Case{"{ save { restore 2 } exec } exec", "", "2"},
         }) {
        EXPECT_EQ(Run(c.text), c.error) << c.text;
        EXPECT_EQ(PS_SaveLevel(), *c.error ? 1 : 0) << c.text;
        if (!*c.error) {
            EXPECT_EQ(Stack(), c.stack) << c.text;
        }
        if (PS_SaveLevel() > 0) PS_restore(0, 1);
        PS_ResetStacks();
    }
}

TEST_F(SaveRestore, AStaleSaveObjectIsRefused) {
    // The first save object stays on the stack after its level was
    // restored and saved again.
    ASSERT_EQ(Run("save dup restore save pop"), "");
    EXPECT_EQ(Run("restore"), "invalidrestore");
    EXPECT_EQ(PS_SaveLevel(), 1);
}

TEST_F(SaveRestore, PutintervalIntoAGlobalArrayChecksAndRecords) {
    EXPECT_EQ(Run("true setglobal /sr-ga 2 array def false setglobal sr-ga 0 [ 1 string ] putinterval"),
              "invalidaccess");
    PS_ResetStacks();
    ASSERT_EQ(Run("/sr-la [1 2 3] def save sr-la 1 [8 9] putinterval restore sr-la aload pop"), "");
    EXPECT_EQ(Stack(), "1 2 3");
}

TEST_F(SaveRestore, ALocalStringDefinedIntoGlobaldictIsRemoved) {
    int level = PS_save();
    ASSERT_EQ(level, 0);
    PSObject s = pstest::S("local");
    PSKey key = PS_intern("sr-local-in-global", 1);
    ASSERT_TRUE(PS_def(PS_globaldict, key, s));
    EXPECT_EQ(PS_restore(level, 0), 0);
    EXPECT_LT(PS_known(PS_globaldict, key), 0);
}

TEST_F(SaveRestore, AFileOpenedAfterTheSaveIsClosed) {
    static const unsigned char before_text[] = "1", after_text[] = "2";
    int before, after;
    ASSERT_EQ(PS_stringfile(before_text, 1, &before), 0);
    int level = PS_save();
    ASSERT_EQ(PS_stringfile(after_text, 1, &after), 0);
    PS_FileTable[after].level = static_cast<int16_t>(PS_SaveLevel());
    EXPECT_EQ(PS_restore(level, 0), 0);
    EXPECT_FALSE(PS_stream_open(PS_fileptr(after)));
    EXPECT_TRUE(PS_stream_open(PS_fileptr(before)));
    PS_closefile(before);
}

std::vector<std::string> hook_calls;
void save_a(int level) { hook_calls.push_back("save a " + std::to_string(level)); }
void save_b(int level) { hook_calls.push_back("save b " + std::to_string(level)); }
void restore_a(int level) { hook_calls.push_back("restore a " + std::to_string(level)); }
void restore_b(int level) { hook_calls.push_back("restore b " + std::to_string(level)); }

TEST_F(SaveRestore, HooksRunInTableOrderAndInReverse) {
    PSOpFamily* families = PS_Families;
    int count = PS_FamilyCount;
    PSOpFamily table[3] = {families[0], families[0], families[0]};
    table[1].save_hook = save_a;
    table[1].restore_hook = restore_a;
    table[2].save_hook = save_b;
    table[2].restore_hook = restore_b;
    PS_Families = table;
    PS_FamilyCount = 3;
    hook_calls.clear();
    int level = PS_save();
    PS_restore(level, 0);
    EXPECT_EQ(hook_calls, (std::vector<std::string>{"save a 0", "save b 0", "restore b 0", "restore a 0"}));

    // Fifteen saves succeed; the sixteenth fails and undoes its hooks at
    // the unchanged level.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(PS_save(), i);
    hook_calls.clear();
    EXPECT_EQ(PS_save(), -1);
    EXPECT_EQ(hook_calls, (std::vector<std::string>{"save a 15", "save b 15", "restore b 15", "restore a 15"}));
    PS_restore(0, 1);
    PS_Families = families;
    PS_FamilyCount = count;
    EXPECT_EQ(Run("0 1 15 { pop save } for"), "limitcheck");
}

TEST_F(SaveRestore, AFreedDynamicDictionaryIsRefusedAfterwards) {
    ASSERT_EQ(Run("/sr-dyn 3 dynamicaldict def sr-dyn /a 1 put sr-dyn freedict"), "");
    for (const char* use : {"sr-dyn /a get", "sr-dyn /a 2 put", "sr-dyn length", "sr-dyn begin",
                            "sr-dyn { } forall", "sr-dyn /a known", "sr-dyn freedict"}) {
        PS_ResetStacks();
        EXPECT_EQ(Run(use), "invalidaccess") << use;
    }
}

}  // namespace
