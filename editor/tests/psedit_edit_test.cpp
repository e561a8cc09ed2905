// Scripts that edit through the family: buffers made, filled, searched,
// undone and saved, views attached and chosen, loops over buffers and
// views, each checked by what the script reads back and by the buffer.
#include <filesystem>
#include <string>

#include "editor/psedit_state.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/psedit_fixture.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/safe_mode.h"

namespace {

using PSEditScripts = PSEditTest;

// A scratch buffer made current, holding three lines.
constexpr const char* kThreeLines = "(*t*) loadbuffer pop 0 0 (alpha\\nbeta\\ngamma) insert pop pop ";

TEST_F(PSEditScripts, InsertAndReadBack) {
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        // The end of the inserted text, the line count and the lines.
        {"(*t*) loadbuffer 0 0 (alpha\\nbeta\\ngamma) insert bufferlength 1 line 2 linelength",
         "true 2 5 3 (beta) 5"},
        {"0 3 65 insert 0 line", "0 4 (alpAha)"},               // an integer inserts its low byte
        {"1 2 () insert", "1 2"},                               // an empty string moves nothing
        {"0 5 (\\tx) insert 0 line", "0 9 (alpha   x)"},     // typed: TAB to the next stop
        {"0 2 2 1 delete 0 line bufferlength", "(alamma) 1"},
        {"99 line length 99 linelength -1 linemarker", "0 0 0"},  // outside the buffer
        {"0 0 2 3 dist 2 3 0 0 dist", "14 -14"},
        {"0 4 3 shift 2 5 1 shift 0 2 -10 shift", "1 1 3 0 0 0"},
        {"currentbuffer bufferflags 2 and", "(*t*) 2"},
    };
    ASSERT_EQ(Run("(*t*) loadbuffer pop"), 0);
    for (const Case& c : cases) {
        if (std::string(c.program).rfind("(*t*)", 0) != 0) {
            ASSERT_EQ(Run("(*t*) loadbuffer pop 0 0 bufferlength 0 delete 0 0 (alpha\\nbeta\\ngamma) insert pop pop"), 0);
        }
        EXPECT_EQ(Eval(c.program), c.result) << c.program;
    }
}

TEST_F(PSEditScripts, InsertReadsAFileToItsEnd) {
    const std::string path = Folder() + "/in.tex";
    WriteFile(path, "\\section{A}\r\nText\n");
    EXPECT_EQ(Eval(std::string(kThreeLines) + "0 0 (" + path + ") (r) file insert 0 line 1 line"),
              "2 0 (\\\\section{A}) (Text)");
}

TEST_F(PSEditScripts, LineStringsAreTheBuffersOwnBytes) {
    ASSERT_EQ(Run(std::string(kThreeLines) + "1 line 0 66 put"), 0);
    TextBuffer* b = buf_first;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(LineBody_text(buf_line(b, 1)), 4), "Beta");
    // Markers and soft flags; an empty line changes kind without being written into.
    EXPECT_EQ(Eval("5 0 setlinemarker 1 0 setlinewrap 0 linemarker 0 linewrap 0 line"), "5 1 (alpha)");
    ASSERT_EQ(Run("3 0 (\\n) insert pop pop 7 3 setlinemarker 1 3 setlinewrap"), 0);
    EXPECT_EQ(Eval("3 linemarker 3 linewrap"), "0 1");
    expect_consistent(b);
}

TEST_F(PSEditScripts, LogicalLinesOfSoftPieces) {
    ASSERT_EQ(Run(std::string(kThreeLines) + "1 0 setlinewrap 1 1 setlinewrap"), 0);
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"0 searchline", "0 3 true"},
        {"1 searchline", "false"},
        {"2 computeline", "0"},
        {"2 1 computelinecol", "0 12"},  // alpha and beta, each with its line end
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
}

TEST_F(PSEditScripts, Searches) {
    // An identity case table, and one that folds upper case to lower.
    const std::string tables =
        "/id 256 string def 0 1 255 { id exch dup put } for "
        "/fold 256 string def 0 1 255 { fold exch dup put } for 65 1 90 { fold exch dup 32 add put } for ";
    ASSERT_EQ(Run(std::string(kThreeLines) + "0 0 (Beta) insert pop pop " + tables), 0);
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"0 0 (beta) 0 id buffersearch", "1 4 -4"},        // after the match, minus its length
        {"0 0 (beta) 0 fold buffersearch", "0 4 -4"},      // the folded Beta comes first
        {"2 0 (beta) true id buffersearch", "1 0 4"},      // backward: the start, plus the length
        {"0 0 (delta) 0 id buffersearch", "0 0 0"},
        {"0 0 2 5 (amm) 0 id searchtext", "2 4 -3"},
        {"0 0 1 2 (amm) 0 id searchtext", "0 0 0"},         // beyond the region's end
        {"0 0 2 5 (a\\nb) 0 id searchtext", "1 1 -3"},     // a hard line end reads as LF
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
    // A wide table of 65,535 codes searches UTF-8 text.
    EXPECT_EQ(Eval("/wide 65535 unistring def 0 1 65534 { wide exch dup put } for "
                   "2 5 (caf\\303\\251) insert pop pop 0 0 2 20 (\\303\\251) 0 wide searchtext"),
              "2 10 -2");
    EXPECT_TRUE(Posted("Search in UNICODE"));
}

TEST_F(PSEditScripts, UndoAndRedo) {
    ASSERT_EQ(Run("(*t*) loadbuffer pop bufferflags 64 or setbufferflags "
                  "0 0 (one) insert pop pop groupundo 0 3 ( two) insert pop pop"),
              0);
    // An insertion keeps no text, so its record has none.
    EXPECT_EQ(Eval("undostatus"), "0 0 3 0 7 /Insert true");
    EXPECT_EQ(Eval("undo 0 line"), "0 3 true (one)");
    EXPECT_EQ(Eval("redo 0 line"), "0 7 true (one two)");
    ASSERT_EQ(Run("groupundo 0 0 0 4 delete groupundo"), 0);
    EXPECT_EQ(Eval("undostatus"), "4 0 0 0 4 /Delete true");
    EXPECT_EQ(Eval("undo undo undo 0 line"), "0 4 true 0 3 true 0 0 true ()");
    EXPECT_EQ(Eval("undo"), "false");
    // A new edit after an undo leaves nothing to redo.
    EXPECT_EQ(Eval("redo pop pop pop 0 0 (x) insert pop pop redo"), "false");
}

TEST_F(PSEditScripts, SaveKeepsAFilesLineEndsAndGivesANewFileLF) {
    struct Case {
        const char* name;
        const char* on_disk;  // nullptr: a new file
        const char* inserted;
        const char* saved;
    } cases[] = {
        {"crlf.tex", "one\r\ntwo\r\n", "x\\n", "x\r\none\r\ntwo\r\n"},
        {"lf.tex", "one\ntwo\n", "x\\n", "x\none\ntwo\n"},
        {"new.tex", nullptr, "x\\ny", "x\ny\n"},
    };
    for (const Case& c : cases) {
        const std::string path = Folder() + "/" + c.name;
        if (c.on_disk) WriteFile(path, c.on_disk);
        ASSERT_EQ(Run("(" + path + ") loadbuffer pop 0 0 (" + c.inserted + ") insert pop pop savebuffer"), 0) << c.name;
        EXPECT_EQ(ReadFile(path), c.saved) << c.name;
    }
}

TEST_F(PSEditScripts, SaveReloadAndCopyToFile) {
    const std::string path = Folder() + "/doc.tex";
    WriteFile(path, "first\nsecond\n");
    EXPECT_EQ(Eval("(" + path + ") loadbuffer bufferlength"), "true 2");
    EXPECT_EQ(Eval("1 0 (inserted\\n) insert savebuffer bufferflags 2 and"), "2 0 0");
    EXPECT_EQ(ReadFile(path), "first\ninserted\nsecond\n");  // the file's own line ends kept
    EXPECT_EQ(Eval("0 0 2 3 (" + Folder() + "/region.txt) copytofile"), "18");
    EXPECT_EQ(ReadFile(Folder() + "/region.txt"), "first\ninserted\nsec");
    EXPECT_EQ(Eval("(" + Folder() + "/file.txt) (w) file /f exch def 1 0 2 0 f copytofile f closefile"), "9");
    EXPECT_EQ(ReadFile(Folder() + "/file.txt"), "inserted\n");
    // Another program changes the file: the reload takes it in.
    EXPECT_EQ(Eval("reloadbuffer"), "false");
    WriteFile(path, "changed on disk\n");
    EXPECT_EQ(Eval("reloadbuffer 0 line"), "true (changed on disk)");
    EXPECT_EQ(Eval("bufferfileinfo exch pop syncbufferfileinfo"), "16");
    // A name another buffer has is refused; a free one is taken.
    EXPECT_EQ(Eval("(*other*) loadbuffer pop (" + Folder() + "/renamed.tex) renamebuffer currentbuffer"),
              "(" + Folder() + "/renamed.tex)");
}

// The prolog writes a tool's input (the engine's .aux) beside the source
// under the document's name: a link of that name, as an archive carries
// it ("paper.aux -> ~/.bashrc"), is refused and the file it leads to keeps
// its text; a file of the name is replaced whole.
TEST_F(PSEditScripts, CopyToFileNeverWritesThroughALink) {
    const std::string path = Folder() + "/paper.tex";
    WriteFile(path, "\\relax\n");
    WriteFile(Folder() + "/bashrc", "the user's own lines\n");
    std::filesystem::create_symlink(Folder() + "/bashrc", Folder() + "/paper.aux");
    WriteFile(Folder() + "/paper.idx", "an old index, longer than the new one\n");
    ASSERT_EQ(Run("(" + path + ") loadbuffer pop"), 0);
    EXPECT_EQ(ErrorOf("0 0 1 0 (" + Folder() + "/paper.aux)", "copytofile"), "invalidfileaccess");
    EXPECT_EQ(ReadFile(Folder() + "/bashrc"), "the user's own lines\n");
    EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "/paper.aux"));
    EXPECT_EQ(Eval("0 0 1 0 (" + Folder() + "/paper.idx) copytofile"), "7");
    EXPECT_EQ(ReadFile(Folder() + "/paper.idx"), "\\relax\n");
}

// Document content (EPS figures, specials) runs safe: it runs no editor
// operator at all, so it neither saves buffers nor copies regions into
// files, not even into its own scratch folder.
TEST_F(PSEditScripts, SafeDocumentsWriteNoFiles) {
    const std::string path = Folder() + "/doc.tex";
    WriteFile(path, "kept\n");
    ASSERT_EQ(Run("(" + path + ") loadbuffer pop 0 0 (changed ) insert pop pop"), 0);
    int token = PS_BeginDocument();
    const std::string scratch = PS_SafeScratchFolder();
    EXPECT_EQ(ErrorOf("", "savebuffer"), "invalidaccess");
    EXPECT_EQ(ErrorOf("0 0 1 0 (/var/lib/psedit-region.txt)", "copytofile"), "invalidaccess");
    EXPECT_EQ(ErrorOf("0 0 1 0 (" + scratch + "/region.txt)", "copytofile"), "invalidaccess");
    EXPECT_FALSE(std::filesystem::exists(scratch + "/region.txt"));
    PS_EndDocument(token);
    EXPECT_EQ(ReadFile(path), "kept\n");
    // A file open for reading takes no region.
    EXPECT_EQ(ErrorOf("0 0 1 0 (" + path + ") (r) file", "copytofile"), "invalidaccess");
}

TEST_F(PSEditScripts, AScratchBufferIsNotSaved) {
    ASSERT_EQ(Run("(*scratch*) loadbuffer pop 0 0 (x) insert pop pop"), 0);
    EXPECT_EQ(ErrorOf("", "savebuffer"), "invalidaccess");
}

TEST_F(PSEditScripts, BufferLoopsAndKilling) {
    ASSERT_EQ(Run("(*a*) loadbuffer pop (*b*) loadbuffer pop (*c*) loadbuffer pop"), 0);
    // Killing the buffer it is given visits every buffer once.
    // The names outlive their buffers: they are copies.
    EXPECT_EQ(Eval("{ currentbuffer killbuffer } forallbuffers"), "(*c*) (*b*) (*a*)");
    EXPECT_EQ(buf_first, nullptr);
    EXPECT_EQ(ErrorOf("", "bufferlength"), "nobuffer");
    // exit ends the loop quietly; the current buffer comes back.
    ASSERT_EQ(Run("(*a*) loadbuffer pop (*b*) loadbuffer pop (*a*) loadbuffer pop"), 0);
    EXPECT_EQ(Eval("{ currentbuffer exit } forallbuffers currentbuffer"), "(*a*) (*a*)");
    // An error inside the procedure ends the loop with that error, raised
    // once, and the stack as the procedure left it.
    EXPECT_EQ(Eval("{ { 1 (x) add } forallbuffers } stopped"), "1 (x) true");
    EXPECT_EQ(ErrorName(), "typecheck");
}

// A script may still hold a killed buffer's dictionary (on the dictionary
// stack or stored away): it reads as an empty dictionary, never as freed
// memory, also after a new buffer took the record.
TEST_F(PSEditScripts, AKilledBuffersDictionaryStaysSafeToUse) {
    ASSERT_EQ(Run("(*a*) loadbuffer pop bufferdict /kept exch def kept /k 1 put"), 0);
    EXPECT_EQ(Eval("kept begin killbuffer currentdict /k known end"), "false");
    EXPECT_EQ(Eval("(*b*) loadbuffer pop kept /k known kept length"), "false 0");
    EXPECT_EQ(Run("killbuffer"), 0);
}

TEST_F(PSEditScripts, BufferDefaults) {
    EXPECT_EQ(Eval("mark 16#240 72 5000 16 setbufferdefaults currentbufferdefaults"), "-mark- 576 72 1024 16");
    EXPECT_EQ(Eval("1 mark 8 setbufferdefaults currentbufferdefaults"), "1 -mark- 576 72 1024 8");
    EXPECT_EQ(Eval("mark -5 7 setbufferdefaults currentbufferdefaults"), "-mark- 576 72 0 7");
    // A new buffer takes the margin and the dictionary capacity.
    EXPECT_EQ(Eval("mark 30 16 12 setbufferdefaults (*n*) loadbuffer pop currentbuffermargin"), "30");
    EXPECT_EQ(buf_first->dict.maxlength, 12);
    EXPECT_EQ(buf_first->undosize, 16);
    EXPECT_EQ(Eval("10 setbuffermargin currentbuffermargin"), "10");
}

TEST_F(PSEditScripts, BufferAndViewDictionaries) {
    ASSERT_EQ(Run(std::string(kThreeLines) + "0 0 0 0 20 4 attachview"), 0);
    EXPECT_EQ(Eval("bufferdict type viewdict type"), "buffertype viewporttype");
    EXPECT_EQ(Eval("bufferdict /key 42 put bufferdict /key get"), "42");
    EXPECT_EQ(Eval("viewdict begin /mine 7 def mine end"), "7");
}

TEST_F(PSEditScripts, ViewsFollowEditsAndAreChosen) {
    ASSERT_EQ(Run(std::string(kThreeLines) + "0 0 0 0 20 4 attachview /first viewdict def 1 2 setcursor"), 0);
    EXPECT_EQ(Eval("1 0 (ab) insert pop pop getcursor"), "1 4");
    EXPECT_EQ(Eval("2 3 0 1 setregion getregion"), "0 1 2 3");
    EXPECT_EQ(Eval("getXregion 1 0 1 2 setXregion getXregion"), "false 1 0 1 2 true");
    EXPECT_EQ(Eval("getwindowposition getviewsize getwindowsize"), "false 0 0 0 0");
    // A second view becomes current; selectview goes back to the first.
    ASSERT_EQ(Run("0 0 0 0 20 4 attachview /second viewdict def"), 0);
    EXPECT_EQ(Eval("getcursor first selectview getcursor"), "0 0 1 4");
    EXPECT_EQ(Eval("{ getcursor } forallviews getcursor"), "0 0 1 4 1 4");
    // null clears the current view and stays; a detached view is refused.
    EXPECT_EQ(Eval("null selectview"), "null");
    EXPECT_EQ(ErrorOf("", "getcursor"), "nowindow");
    ASSERT_EQ(Run("second selectview detachview"), 0);
    EXPECT_EQ(ErrorOf("second", "selectview"), "nowindow");
    EXPECT_EQ(Eval("first selectview 1 2 3 4 5 setwindowposition 1 showview updateview "
                   "redrawwindow aligncursor getcursor"),
              "1 4");
}

TEST_F(PSEditScripts, UTF8CursorColumnsClampToTheBuffer) {
    ASSERT_EQ(Run("displaymapping 256 2 put (*u*) loadbuffer pop 0 0 (\\303\\251t\\303\\251) insert pop pop "
                  "0 0 0 0 20 4 attachview"),
              0);
    struct Case {
        const char* program;
        const char* result;
    } cases[] = {
        {"0 2 setcursor+ getcursor", "0 3"},
        {"-4 9 setcursor+ getcursor", "0 0"},
        {"5 1 setcursor+ getcursor", "1 0"},  // beyond the last line: the line count
        {"0 5 setcursor getcursor+", "0 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.program), c.result) << c.program;
}

// The shell's services are called for a view with a window.
struct ShellTrace {
    static std::string& log() {
        static std::string text;
        return text;
    }
};

TEST_F(PSEditScripts, ShellServicesForViewsWithWindows) {
    ShellTrace::log().clear();
    static TeXEdit* const fake_window = reinterpret_cast<TeXEdit*>(&ShellTrace::log());
    PSEditShellHooks hooks{};
    hooks.attach_window = [](Viewport* view, const int32_t rect[4], int place) {
        ShellTrace::log() += "attach " + std::to_string(rect[0]) + "," + std::to_string(rect[3]) + " at " +
                             std::to_string(place) + ";";
        view->window = fake_window;
        return 1;
    };
    hooks.show_window = [](Viewport*, int flags) { ShellTrace::log() += "show " + std::to_string(flags) + ";"; };
    hooks.update_view = [](Viewport*) { ShellTrace::log() += "update;"; };
    hooks.repaint_window = [](Viewport*) { ShellTrace::log() += "repaint;"; };
    hooks.exit_editor = [] { ShellTrace::log() += "exit;"; };
    PSEdit_SetShellHooks(hooks);
    buf_SetViewWindowHooks(ViewWindowHooks{[](Viewport* view) {
                                               ShellTrace::log() += "close;";
                                               view->window = nullptr;
                                               return buf_detachview(view) == 0 ? 1 : 0;
                                           },
                                           nullptr});
    EXPECT_EQ(Eval("(*w*) loadbuffer pop 1 2 3 4 21 8 attachview getwindowposition"), "0 0 100 100 2 true");
    EXPECT_EQ(Eval("9 8 7 6 5 setwindowposition 0 showview updateview redrawwindow detachview"), "");
    EXPECT_EQ(ShellTrace::log(), "attach 1,4 at 21;show 1;show 0;update;repaint;repaint;close;");
    EXPECT_EQ(buf_first->views, nullptr);
    EXPECT_EQ(Run("exitserver"), 0);  // the runner takes exitserver as the end
    EXPECT_EQ(psedit_buffer, nullptr);
    EXPECT_EQ(ShellTrace::log().substr(ShellTrace::log().size() - 5), "exit;");
    PSEdit_SetShellHooks(PSEditShellHooks{});
    buf_SetViewWindowHooks(ViewWindowHooks{nullptr, nullptr});
}

TEST_F(PSEditScripts, DisplayOperatorsNeedATextView) {
    // Without the text view's display the palette and the font are not there.
    for (const char* op : {"sethlcolor", "currenthlcolor", "choosedisplayfont", "getdisplayfont"}) {
        std::string operands = std::string(op) == "sethlcolor" ? "1 2 3 4" : std::string(op) == "currenthlcolor" ? "4" : "";
        EXPECT_EQ(ErrorOf(operands, op), "unregistered") << op;
    }
    EXPECT_EQ(Eval("3 4 setscrollmargins currentscrollmargins 0 10 setlinebreakmarks currentlinebreakmarks"),
              "3 4 0 10");
    EXPECT_EQ(Eval("2 5 setscrollmargins 182 133 setlinebreakmarks"), "");
}

}  // namespace
