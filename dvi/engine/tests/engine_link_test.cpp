// The engine link: the loader, the file callbacks over real editor
// buffers, and the real engine library typesetting from unsaved buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <fstream>
#include <dirent.h>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/engine_lookups.h"
#include "dvi/engine/engine_posted_outputs.h"
#include "dvi/engine/engine_read_ahead.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_export.h"
#include "dvi/tex_font.h"
#include "dvi/engine/engine_calls.h"
#include "dvi/engine/tex_family.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/tests/dvi_builder.h"
#include "dvi/tests/peer_support.h"
#include "editor/buffer_file.h"
#include "editor/psedit_state.h"
#include "editor/tests/editor_fixture.h"
#include "lokadis/lokadis.h"
#include "platform/event_pump.h"
#include "orvane/tests/latex_oracle.h"
#include "build_paths.h"

namespace {

// The test's folder is the working folder while this lives, as the
// program works in the document's; the one before comes back also when an
// assertion ends the test early.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path before_;
};

bool posted(const std::string& part)
{
    const char* texts[1024];
    int n = LKDGetMessages(texts, 1024);
    for (int i = 0; i < n; ++i)
        if (std::strstr(texts[i], part.c_str()))
            return true;
    return false;
}

struct ShellRecord {
    std::vector<std::pair<std::string, bool>> events;
    std::vector<int> notebooks;
};
ShellRecord* shell_record = nullptr;

class EngineLinkTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        shell_record = &record;
        TeXLink::ShellHooks hooks{};
        PSEditShellHooks editor_hooks{};
        editor_hooks.attach_window = [](Viewport*, const int32_t*, int notebook) {
            shell_record->notebooks.push_back(notebook);
            return 1;
        };
        PSEdit_SetShellHooks(editor_hooks);
        hooks.run_event = [](const char* event, int, bool on) { shell_record->events.push_back({event, on}); };
        TeXLink::Set_Shell_Hooks(hooks);
        TeXLink::State().base_folder = folder.path() + "/";
        TeXLink::Clear_TeX_Errors();
    }
    void TearDown() override
    {
        if (TeXLink::State().entry.StopTeX)
            TeXLink::State().entry.StopTeX();
        TeXLink::Set_Preview_Hooks({});
        TeXLink::State().ready = false;
        TeXLink::State().dvibuf = nullptr;
        TeXLink::Unload_TeX_Engine();
        TeXLink::Set_Shell_Hooks({});
        PSEdit_SetShellHooks({});
        EditorTest::TearDown();
    }
    // Typesets `file` of the working folder with latex, to its end unless
    // `pause` says where to stop.
    static void start_latex(const char* file, TeXPauseRequest pause = {-1, 0, 0, 0, -1000000})
    {
        std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", file};
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        TeXLink::StartTeX(static_cast<int>(argv.size()), argv.data(), &pause);
    }
        TextBuffer* buffer_with(const char* name, const std::string& text)
    {
        TextBuffer* b = make(name, 0);
        if (!text.empty())
            insert(b, 0, 0, text);
        return b;
    }
    // Text added after the end of the buffer.
    static void append(TextBuffer* b, const std::string& text)
    {
        int line = b->lines > 0 ? b->lines - 1 : 0;
        int column = b->lines > 0 ? buf_line(b, line)->length : 0;
        insert(b, line, column, text);
    }
    static void replace_text(TextBuffer* b, const std::string& text)
    {
        if (b->lines > 0)
            buf_delete(b, 0, 0, b->lines - 1, buf_line(b, b->lines - 1)->length);
        append(b, text);
    }
    static TeXFileRec record_of(TeXNameRec* name)
    {
        TeXFileRec file{};
        file.mode = TEXFILE_MODE_UNBOUND;
        file.name = name;
        return file;
    }

    // Loads the engine and typesets `file` of the folder to its end, as
    // Scrivla starts a document.
    void start_engine(const std::string& file)
    {
        ASSERT_EQ(TeXLink::Load_TeX_Engine(ORVANE_LIBRARY), 1);
        TeXLink::State().ready = true;
        ASSERT_EQ(TeXLink::Setup_TeX_Procs(), 1);
        const WorkingFolder working(folder.path());
        std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode",
                                          "-ipc", "-srcinfo=14", file};
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        TeXPauseRequest request{-1, 0, 0, 0, -1000000};
        int condition = TeXLink::StartTeX(static_cast<int>(argv.size()), argv.data(), &request);
        ASSERT_EQ(condition, 0);
    }
    // Typesets on to the document's end after an edit.
    void continue_engine()
    {
        const WorkingFolder working(folder.path());
        TeXPauseRequest request{-1, 0, 0, 0, -1000000};
        int condition = TeXLink::ContinueTeX(&request);
        ASSERT_EQ(condition, 0);
    }
    static std::vector<std::string> engine_pages()
    {
        return Engine_Pages(TeXLink::State().dvibuf, TeXLink::DVIBUF_Get);
    }

    TempFolder folder;
    ShellRecord record;
};

// A name record as the engine lays it out.
struct Name {
    std::vector<unsigned char> bytes;
    Name(const std::string& text, int version = 0) : bytes(sizeof(TeXNameRec) + text.size() + 1)
    {
        record()->version = version;
        std::memcpy(record()->name, text.c_str(), text.size() + 1);
    }
    TeXNameRec* record() { return reinterpret_cast<TeXNameRec*>(bytes.data()); }
};

TEST_F(EngineLinkTest, WhichNamesTheBuffersServe)
{
    const std::pair<const char*, bool> cases[] = {
        {"chapter", true}, {"chapter.tex", true}, {"fig.eps", true}, {"article.cls", false},
        {"size10.CLO", false}, {"x.sty", false}, {"t1cmr.fd", false}, {"cmr10.tfm", false},
        {"/abs/chapter.tex", false}, {"C:\\doc\\a.tex", false}, {"\\\\server\\a.tex", false},
    };
    for (const auto& [name, buffered] : cases)
        EXPECT_EQ(TeXLink::Is_Buffered_TeX_Input(name), buffered) << name;
    EXPECT_TRUE(TeXLink::Same_TeX_Name("Dir\\Sub/File.TEX", "dir/sub\\file.tex"));
    EXPECT_FALSE(TeXLink::Same_TeX_Name("file.tex", "file.te"));
    EXPECT_EQ(TeXLink::Full_TeX_Name("a.tex"), folder.path() + "/a.tex");
    EXPECT_EQ(TeXLink::Full_TeX_Name("*Console*"), "*Console*");
}

TEST_F(EngineLinkTest, InputsComeFromBuffersOrAreLeftToTheEngine)
{
    std::string path = folder.file("main.tex");
    buffer_with(path.c_str(), "one\ntwo");
    Name main("MAIN.tex");
    TeXFileRec file = record_of(main.record());
    ASSERT_EQ(TeXLink::Input_Open(&file), 1);
    EXPECT_EQ(file.served, 1);
    EXPECT_STREQ(static_cast<TextBuffer*>(file.buffer)->texname, "MAIN.tex");

    // Not in a buffer: a relative input is loaded from the base folder.
    Write_Text(folder.file("chap"), "from disk\n");
    Name chap("chap");
    TeXFileRec loaded = record_of(chap.record());
    ASSERT_EQ(TeXLink::Input_Open(&loaded), 1);
    auto* chap_buffer = static_cast<TextBuffer*>(loaded.buffer);
    EXPECT_TRUE(chap_buffer->flags & TeXLink::BUF_LOADED_FOR_ENGINE);
    EXPECT_EQ(record.notebooks, std::vector<int>{TeXLink::NOTEBOOK_SOURCES});

    Name cls("article.cls"), absolute("/usr/share/x.tex");
    TeXFileRec class_file = record_of(cls.record()), absolute_file = record_of(absolute.record());
    EXPECT_EQ(TeXLink::Input_Open(&class_file), 0);
    EXPECT_EQ(TeXLink::Input_Open(&absolute_file), 0);
    // A name the folder does not hold is left to the engine's search of
    // the TeX tree, with no empty buffer made in its place.
    Name tree_file("l3backend-dvips.def");
    TeXFileRec tree_record = record_of(tree_file.record());
    EXPECT_EQ(TeXLink::Input_Open(&tree_record), 0);
    EXPECT_EQ(TeXLink::Find_TeX_Buffer("l3backend-dvips.def"), nullptr);

    EXPECT_STREQ(TeXLink::Input_Exists("main.tex"), "main.tex");
    EXPECT_EQ(TeXLink::Input_Exists("absent.tex"), nullptr);
}

// A file another program wrote after a pass read it (BibTeX writing the
// .bbl again, or still writing it when a pass first read it) is read as
// it is now; a buffer that holds the user's unsaved edits keeps them.
TEST_F(EngineLinkTest, AnInputAnotherProgramRewroteIsReadAsItIsNow)
{
    const std::string path = folder.file("doc.bbl");
    Write_Text(path, "\\begin{thebibliography}{1}\n");
    Name bbl("doc.bbl");
    TeXFileRec first = record_of(bbl.record());
    ASSERT_EQ(TeXLink::Input_Open(&first), 1);
    auto* buffer = static_cast<TextBuffer*>(first.buffer);
    ASSERT_EQ(text_of(buffer), "\\begin{thebibliography}{1}");

    Write_Text(path, "\\begin{thebibliography}{1}\n\\bibitem{knuth} Knuth.\n\\end{thebibliography}\n");
    TeXFileRec again = record_of(bbl.record());
    ASSERT_EQ(TeXLink::Input_Open(&again), 1);
    EXPECT_EQ(again.buffer, buffer);
    EXPECT_EQ(text_of(buffer), "\\begin{thebibliography}{1}\n\\bibitem{knuth} Knuth.\n\\end{thebibliography}");

    insert(buffer, 0, 0, "% mine\n");
    Write_Text(path, "other\n");
    TeXFileRec edited = record_of(bbl.record());
    ASSERT_EQ(TeXLink::Input_Open(&edited), 1);
    EXPECT_EQ(text_of(buffer).rfind("% mine\n\\begin", 0), 0u);
}

// A stop point's buffer: the source special at its file-special offset
// names the file, and the buffer of that name (in the base folder) is
// found; a special without a file, a place that is no special and offset
// 0 find none.
TEST_F(EngineLinkTest, AStopPointsFileSpecialFindsItsBuffer)
{
    TextBuffer* main = buffer_with(folder.file("main.tex").c_str(), "text");
    TextBuffer* chapter = buffer_with(folder.file("chapter.tex").c_str(), "more");
    DviBuilder dvi;
    dvi.preamble();
    const int64_t page = dvi.size();
    dvi.bop(1);
    const int64_t compact = dvi.size();
    dvi.special(":4+2:17:chapter.tex");
    const int64_t src = dvi.size();
    dvi.special("src:12 main.tex");
    const int64_t no_file = dvi.size();
    dvi.special(":4:18");
    const int64_t unknown = dvi.size();
    dvi.special("src:3 other.tex");
    dvi.eop();
    dvi.postamble();
    const std::string path = folder.file("doc.dvi");
    Write_Text(path, std::string(dvi.bytes.begin(), dvi.bytes.end()));
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);

    const std::pair<int64_t, TextBuffer*> cases[] = {
        {compact, chapter}, {src, main}, {no_file, nullptr}, {unknown, nullptr}, {page, nullptr}, {0, nullptr},
    };
    for (const auto& [offset, buffer] : cases)
        EXPECT_EQ(TeXLink::TeXFile_Buffer(document, static_cast<uint32_t>(offset)), buffer) << offset;
    EXPECT_TRUE(posted("WARNING-TeXFile_Buffer: TeXFile == 0"));
    DVI_Document_Cache_Clear();
}

TEST_F(EngineLinkTest, AWrappedLineIsDeliveredWhole)
{
    // Three physical pieces of one logical line, then a line of its own.
    TextBuffer* b = buffer_with("*pieces*", "alpha\nbeta\ngamma\ndelta");
    buf_lineslot(b, 0)->soft = LINE_SOFT;
    buf_lineslot(b, 1)->soft = LINE_SOFT;
    Name name("*pieces*");
    TeXFileRec file = record_of(name.record());
    ASSERT_EQ(TeXLink::Input_Open(&file), 1);
    char line[64];
    EXPECT_EQ(TeXLink::Input_Line(&file, line, sizeof line), 17);
    EXPECT_STREQ(line, "alpha beta gamma ");
    EXPECT_EQ(file.position, 3);
    EXPECT_EQ(TeXLink::Input_Line(&file, line, sizeof line), 6);
    EXPECT_EQ(TeXLink::Input_Line(&file, line, sizeof line), -1);

    // A line longer than the room is cut so that its blank and NUL fit.
    file.position = 0;
    char small[5];
    EXPECT_EQ(TeXLink::Input_Line(&file, small, sizeof small), 4);
    EXPECT_STREQ(small, "alp ");
}

// The engine reads a buffer's lines on its own thread, from a copy taken on
// the GUI thread with the first of them: the lines and positions
// Input_Line gives there, wrapped pieces joined and long lines cut to the
// room given; and an edit made on the GUI thread after the copy was taken
// is what the engine reads from the edited line on.
TEST_F(EngineLinkTest, LinesReadAheadAreTheBuffersAsItIsWhenTheEngineReadsThem)
{
    TextBuffer* b = buffer_with("*ahead*", "zero\none\ntwo\nthree\nfour is longer\nfive");
    buf_lineslot(b, 1)->soft = LINE_SOFT;
    Name name("*ahead*");
    TeXFileRec file = record_of(name.record());
    ASSERT_EQ(TeXLink::Input_Open(&file), 1);
    using Lines = std::vector<std::pair<std::string, int32_t>>;
    // Every line from the start, with the position after it, and the end.
    const auto read_all = [&file](int (*read)(TeXFileRec*, char*, int), int room) {
        Lines lines;
        std::vector<char> line(static_cast<size_t>(room));
        file.position = 0;
        int length = 0;
        while ((length = read(&file, line.data(), room)) > 0)
            lines.push_back({std::string(line.data(), static_cast<size_t>(length)), file.position});
        lines.push_back({"", length});
        return lines;
    };
    pellix::platform::set_event_pump([] {});
    for (const int room : {64, 6}) {
        SCOPED_TRACE(room);
        const Lines expected = read_all(TeXLink::Input_Line, room);
        Lines read;
        TeXLink::Run_Engine_Call([&] {
            read = read_all(TeXLink::Read_Ahead_Line, room);
            return 0;
        });
        EXPECT_EQ(read, expected);
    }

    Lines before, after;
    TeXLink::Run_Engine_Call([&] {
        char line[64];
        file.position = 0;
        before.push_back({line, TeXLink::Read_Ahead_Line(&file, line, sizeof line)});
        TeXLink::Run_On_Waiting_Thread([b] {
            int l;
            short c;
            buf_inserttext(b, 4, 0, "edited ", 7, &l, &c);
        });
        while (TeXLink::Read_Ahead_Line(&file, line, sizeof line) > 0)
            after.push_back({line, file.position});
        return 0;
    });
    pellix::platform::set_event_pump(nullptr);
    EXPECT_EQ(before, (Lines{{"zero ", 5}}));
    EXPECT_EQ(after, (Lines{{"one two ", 3}, {"three ", 4}, {"edited four is longer ", 5}, {"five ", 6}}));
}

// The waiting thread busy (a window's first paints) until the engine's
// call has returned: an event pump that blocks until then. A callback that
// needs that thread waits for it; the bound only ends such a wait for the
// test to fail instead of hanging.
struct BusyWaitingThread {
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false;
    bool waited_on = false;
};
BusyWaitingThread* busy = nullptr;

void stay_busy_until_the_call_returns()
{
    std::unique_lock<std::mutex> guard(busy->lock);
    if (!busy->changed.wait_for(guard, std::chrono::seconds(30), [] { return busy->returned; }))
        busy->waited_on = true;
}

// Runs `call` on the engine's worker while the waiting thread stays busy
// until it returned; false when the call needed that thread meanwhile.
bool run_while_busy(const std::function<int()>& call)
{
    BusyWaitingThread state;
    busy = &state;
    pellix::platform::set_event_pump(stay_busy_until_the_call_returns);
    TeXLink::Run_Engine_Call([&] {
        const int result = call();
        std::lock_guard<std::mutex> guard(state.lock);
        state.returned = true;
        state.changed.notify_all();
        return result;
    });
    pellix::platform::set_event_pump(nullptr);
    busy = nullptr;
    return !state.waited_on;
}

TEST_F(EngineLinkTest, ADocumentReachesItsFirstPageWhileTheProgramsThreadIsBusy)
{
    // Three pages, edited in its buffer after the load: page 1 is made of
    // the buffer's text without one answer from the busy thread (the
    // engine's terminal, its log and .aux, the lookups of the class and its
    // files, the document's lines), by the engine made ready for LaTeX and
    // by a plain TeX engine started cold (which looks the document up twice).
    struct Case {
        const char* format;
        std::string head, tail;
    };
    const Case cases[] = {
        {"latex", "\\documentclass{article}\n\\begin{document}\n", "\\end{document}\n"},
        {"tex", "\\hsize=4in\n", "\\bye\n"},
    };
    ASSERT_EQ(TeXLink::Load_TeX_Engine(ORVANE_LIBRARY), 1);
    TeXLink::State().ready = true;
    ASSERT_EQ(TeXLink::Setup_TeX_Procs(), 1);
    const WorkingFolder working(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string text = c.head;
        for (int paragraph = 0; paragraph < 64; ++paragraph)
            text += "Paragraph " + std::to_string(paragraph) + " of the zzzz unsaved text, long enough to fill the "
                    "page with a few lines of words and more words, and then a few more of them.\n\n";
        text += c.tail;
        const std::string path = folder.file("doc.tex");
        Write_Text(path, "\\documentclass{article}\\begin{document}Saved.\\end{document}\n");
        TextBuffer* doc = buf_load(path.c_str());
        ASSERT_NE(doc, nullptr);
        replace_text(doc, text);
        TextBuffer* console = buffer_with("* Console *", "Before the run.\n");

        TeXLink::Prepare_Document_Input("doc.tex");
        std::vector<std::string> texts = {"tex.exe", std::string("-progname=") + c.format,
                                          std::string("-fmt=") + c.format, "-int=scrollmode", "-ipc", "-srcinfo=14",
                                          "doc.tex"};
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        TeXPauseRequest first_page{-1, 0, 0, 1, -1000000};
        EXPECT_TRUE(run_while_busy([&] {
            return TeXLink::State().entry.StartTeX(static_cast<int>(argv.size()), argv.data(), &first_page);
        })) << "the engine waited for the busy thread";
        TeXLink::Forget_Prepared_Document();

        const std::vector<std::string> pages = engine_pages();
        ASSERT_FALSE(pages.empty());
        EXPECT_NE(pages[0].find("zzzz"), std::string::npos);
        if (std::string(c.format) == "latex") {
            const std::vector<std::string> latex = Latex_Pages({{"doc.tex", text}}, "doc.tex");
            ASSERT_GE(latex.size(), 3u);
            EXPECT_TRUE(pages[0] == latex[0]);
        }
        // What the engine wrote reached the buffers before the call
        // returned: the terminal after what the console held, the log.
        const std::string shown = text_of(console);
        EXPECT_EQ(shown.rfind("Before the run.\n", 0), 0u);
        EXPECT_NE(shown.find("(./doc.tex"), std::string::npos);
        EXPECT_NE(TeXLink::Find_TeX_Buffer("doc.log_0"), nullptr);
        EXPECT_TRUE(doc->flags & TeXLink::BUF_LOADED_FOR_ENGINE);
        TeXLink::State().entry.StopTeX();
        buf_kill(console);
        buf_kill(doc);
    }
}

TEST_F(EngineLinkTest, OutputsTakenLaterLandAsTheEngineWroteThem)
{
    // The engine's terminal, a log and an error, written from the worker
    // while the waiting thread is busy, the terminal taken back to a
    // position the engine had: the console's earlier text stays, the
    // error marks its own line, not a later one.
    TextBuffer* console = buffer_with("* Console *", "Earlier text.\n");
    buffer_with((folder.path() + "/doc.tex").c_str(), "x\ny\nz");
    Name terminal_name("");
    Name log_name("doc.log");
    TeXFileRec terminal = record_of(terminal_name.record());
    terminal.kind = TEXFILE_KIND_TERMINAL;
    TeXFileRec log = record_of(log_name.record());
    int32_t mark = -1;
    const std::pair<const char*, std::string> steps[] = {
        {"terminal", "This is the engine.\n"},
        {"log", "log line one\n"},
        {"mark", ""},
        {"terminal", "Taken back.\n"},
        {"seek", ""},
        {"terminal", "./doc.tex:2: Undefined control sequence.\n"},
        {"error", ""},
        {"terminal", "l.2 The context line.\n"},
        {"log", "log line two\n"},
    };
    EXPECT_TRUE(run_while_busy([&] {
        for (const auto& [step, text] : steps) {
            const std::string kind = step;
            if (kind == "terminal") {
                TeXLink::Posted_Output_Write(&terminal, text.data(), static_cast<int>(text.size()));
            } else if (kind == "log") {
                if (log.mode != TEXFILE_MODE_BOUND)
                    TeXLink::Posted_Output_Open(&log, 0);
                TeXLink::Posted_Output_Write(&log, text.data(), static_cast<int>(text.size()));
            } else if (kind == "error") {
                TeXLink::Posted_Error_Hook("doc.tex", 2, 0);
            } else if (kind == "mark") {
                mark = terminal.position;
            } else {
                TeXLink::Posted_Output_Seek(&terminal, mark);
            }
        }
        return 0;
    }));
    EXPECT_EQ(text_of(console), "Earlier text.\nThis is the engine.\n./doc.tex:2: Undefined control sequence.\n"
                                "l.2 The context line.\n");
    ASSERT_EQ(TeXLink::TeX_Errors().size(), 1u);
    EXPECT_EQ(TeXLink::TeX_Errors()[0].console_line, 2);
    EXPECT_EQ(buf_line(console, 2)->marker, TeXLink::CONSOLE_ERROR_STYLE);
    TextBuffer* versioned = TeXLink::Find_TeX_Buffer("doc.log_0");
    ASSERT_NE(versioned, nullptr);
    EXPECT_EQ(text_of(versioned), "log line one\nlog line two\n");
}

TEST_F(EngineLinkTest, SeekingTheLogBackTakesItsTextBack)
{
    Name log("doc.log");
    TeXFileRec file = record_of(log.record());
    ASSERT_EQ(TeXLink::Output_Open(&file, 0), 1);
    ASSERT_EQ(TeXLink::Output_Write(&file, "line one\nline two\n", 18), 1);
    auto* versioned = static_cast<TextBuffer*>(file.buffer);
    EXPECT_STREQ(versioned->name, (folder.path() + "/doc.log_0").c_str());
    EXPECT_EQ(TeXLink::Output_Seek(&file, 40), 1);  // forward: nothing
    EXPECT_EQ(text_of(versioned), "line one\nline two\n");
    EXPECT_EQ(TeXLink::Output_Seek(&file, 9), 1);
    EXPECT_EQ(text_of(versioned), "line one\n");
    EXPECT_EQ(TeXLink::Output_Seek(&file, 0), 1);
    EXPECT_EQ(text_of(versioned), "");
    ASSERT_EQ(TeXLink::Output_Write(&file, "kept\n", 5), 1);
    ASSERT_EQ(TeXLink::Output_Close(&file, 1), 1);
    TextBuffer* plain = TeXLink::Find_TeX_Buffer("doc.log");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(text_of(plain), "kept\n");
    EXPECT_EQ(record.events.back().first, "$FileClosed");
}

TEST_F(EngineLinkTest, EachCloseOfAnOutputFileReplacesItsTextCleanly)
{
    // LaTeX's reruns write and close the .aux and .log files again and
    // again: each close leaves exactly the text last written, shorter or
    // longer or empty, and reports no error.
    Name aux("doc.aux");
    for (const std::string text : {"\\relax\n\\newlabel{a}{1}\n", "\\relax\n", "", "one\ntwo\nthree\nfour\n"}) {
        TeXFileRec file = record_of(aux.record());
        ASSERT_EQ(TeXLink::Output_Open(&file, 0), 1);
        ASSERT_EQ(TeXLink::Output_Write(&file, text.data(), static_cast<int>(text.size())), 1);
        ASSERT_EQ(TeXLink::Output_Close(&file, 1), 1);
        TextBuffer* plain = TeXLink::Find_TeX_Buffer("doc.aux");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(text_of(plain), text);
    }
    EXPECT_FALSE(posted("buf_dup extra lines"));

    // The same text once more leaves the buffer as it was: LaTeX writes its
    // .aux again unchanged at the end of most passes.
    TextBuffer* plain = TeXLink::Find_TeX_Buffer("doc.aux");
    const uint32_t edits = plain->edits;
    TeXFileRec again = record_of(aux.record());
    ASSERT_EQ(TeXLink::Output_Open(&again, 0), 1);
    ASSERT_EQ(TeXLink::Output_Write(&again, "one\ntwo\nthree\nfour\n", 19), 1);
    ASSERT_EQ(TeXLink::Output_Close(&again, 1), 1);
    EXPECT_EQ(plain->edits, edits);
    EXPECT_EQ(text_of(plain), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(record.events.back().first, "$FileClosed") << "the script still hears of the close";
}

TEST_F(EngineLinkTest, TheErrorTableKeepsAHundredEntries)
{
    TextBuffer* console = buffer_with("* Console *", "");
    buffer_with((folder.path() + "/doc.tex").c_str(), "x");
    for (int i = 0; i < 101; ++i) {
        std::string line = "error " + std::to_string(i) + "\n";
        append(console, line);
        ASSERT_EQ(TeXLink::Error_Hook("doc.tex", i + 1, 2), 1);
    }
    EXPECT_EQ(TeXLink::TeX_Errors().size(), 100u);
    EXPECT_EQ(TeXLink::TeX_Errors().front().source, TeXLink::Find_TeX_Buffer("doc.tex"));
    EXPECT_EQ(buf_line(console, TeXLink::TeX_Errors().back().console_line)->marker,
              TeXLink::CONSOLE_ERROR_STYLE);
    // The bar was announced once, when the first error came.
    ASSERT_EQ(record.events.size(), 1u);
    EXPECT_EQ(record.events[0], (std::pair<std::string, bool>{"$ToggleTeXErrorBar", true}));

    // Taking the terminal back to its start drops every entry and the bar.
    Name terminal("");
    TeXFileRec file = record_of(terminal.record());
    file.kind = TEXFILE_KIND_TERMINAL;
    ASSERT_EQ(TeXLink::Output_Write(&file, "", 0), 1);
    ASSERT_EQ(TeXLink::Output_Seek(&file, 0), 1);
    EXPECT_TRUE(TeXLink::TeX_Errors().empty());
    EXPECT_EQ(record.events.back(), (std::pair<std::string, bool>{"$ToggleTeXErrorBar", false}));
}

// The errors of a run, as latex reports them on its terminal: each one's
// source line and the count of characters TeX read of it. A file that
// ends inside an argument ends the run with an error of no line: it is
// placed on the file's last line.
TEST_F(EngineLinkTest, EveryErrorOfARunIsListedInOrder)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<int, int>> places;  // line, column
    } cases[] = {
        {"four",
         "\\documentclass{article}\n\\begin{document}\n\\section{One}\nFirst paragraph of text.\n\n"
         "Here \\undefinedone{} is.\n\nSecond paragraph.\n\n\\undefinedtwo\n\\undefinedthree\n"
         "Text $x^2 \\undefinedfour$.\n\\end{document}\n",
         {{6, 18}, {10, 13}, {11, 15}, {12, 24}}},
        {"unclosed",
         "\\documentclass{article}\n\\begin{document}\n\\section{Title\n\nText.\n\\end{document}\n",
         {{6, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeXLink::Clear_TeX_Errors();
        const std::string file = std::string(c.name) + ".tex";
        Write_Text(folder.file(file), c.text);
        TextBuffer* doc = buf_load(folder.file(file).c_str());
        ASSERT_NE(doc, nullptr);
        if (!TeXLink::Find_TeX_Buffer("* Console *"))
            buffer_with("* Console *", "");
        start_engine(file);
        std::vector<std::pair<int, int>> places;
        for (const TeXLink::TeXErrorEntry& e : TeXLink::TeX_Errors()) {
            EXPECT_EQ(e.source, doc);
            places.push_back({e.line, e.column});
        }
        EXPECT_EQ(places, c.places);
        TeXLink::State().entry.StopTeX();
        TeXLink::Unload_TeX_Engine();
    }
}

// The engine's pages saved as a DVI file, after an edit that the engine
// typeset again from a page in the middle: a file that dvitype reads
// without complaint and dvipdfmx converts.
TEST_F(EngineLinkTest, SavedPagesAreAValidDviFile)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= 6; ++page)
        text += "\\section{Page " + std::to_string(page) + "} Text $x^2+\\frac{a}{b}$ \\textbf{bold} "
                "\\textit{italic}.\\newpage\n";
    text += "\\end{document}\n";
    Write_Text(folder.file("saved.tex"), text);
    TextBuffer* doc = buf_load(folder.file("saved.tex").c_str());
    ASSERT_NE(doc, nullptr);
    buffer_with("* Console *", "");
    start_engine("saved.tex");
    int l;
    short c;
    doc->firstmodline = doc->lines;
    ASSERT_EQ(buf_inserttext(doc, 5, 0, "Edited \\texttt{mono} ", 21, &l, &c), 0);
    TeXLink::InvalidateBuffer(doc);
    continue_engine();
    ASSERT_EQ(TeXLink::State().dvibuf->page_count, 6);

    // The fonts' metrics give the widest page.
    DVI_Set_Font_Locator(Kpsewhich_Font_Locator, nullptr);
    DVI_EngineLink link{TeXLink::State().dvibuf, TeXLink::DVIBUF_Get, TeXLink::GetTeXFontInfo};
    DVI_Document document;
    document.engine = &link;
    const std::string saved = folder.file("out.dvi");
    ASSERT_GT(Export_DVI(&document, saved), 0);
    const auto bytes = Read_Bytes(saved);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.size() % 4, 0u) << "the 223s fill the file to a multiple of four bytes";
    const auto dvitype = Run_Program({"dvitype", saved}, folder.path());
    EXPECT_EQ(dvitype.exit_code, 0) << dvitype.output;
    for (const char* complaint : {"Bad DVI file", "!", "ERROR", "error", "doesn't match", "undefined"})
        EXPECT_EQ(dvitype.output.find(complaint), std::string::npos) << complaint << "\n" << dvitype.output;
    EXPECT_NE(dvitype.output.find("maxv="), std::string::npos) << dvitype.output;
    DVI_Set_Font_Locator(nullptr, nullptr);
    const auto pdf = Run_Program({"dvipdfmx", "-q", "-o", "out.pdf", "out.dvi"}, folder.path());
    EXPECT_EQ(pdf.exit_code, 0) << pdf.output;
    EXPECT_GT(Read_Bytes(folder.file("out.pdf")).size(), 1000u) << pdf.output;
}

TEST_F(EngineLinkTest, WithoutALibraryEveryWrapperReportsAndDoesNothing)
{
    EXPECT_EQ(TeXLink::RestartTeX(), 0);
    EXPECT_TRUE(posted("ERROR: Yet not inialized call of RestartTeX"));
    EXPECT_EQ(TeXLink::DVIBUF_Init(1), nullptr);
    EXPECT_EQ(TeXLink::Load_TeX_Engine("libno-such-engine.so"), 0);
    EXPECT_TRUE(posted("ERROR: download libno-such-engine.so"));
}

TEST_F(EngineLinkTest, TheEngineTypesetsTheUnsavedBuffer)
{
    // The file on disk says one thing, its buffer (edited, unsaved) another.
    std::string path = folder.file("doc.tex");
    Write_Text(path, "\\documentclass{article}\\begin{document}Saved.\\end{document}\n");
    TextBuffer* doc = buf_load(path.c_str());
    ASSERT_NE(doc, nullptr);
    replace_text(doc,
                     "\\documentclass{article}\n\\begin{document}\nUnsaved zzzz \\undefinedfoo.\n"
                     "\\end{document}\n");
    buffer_with("* Console *", "");

    start_engine("doc.tex");
    ASSERT_NE(TeXLink::State().dvibuf, nullptr);

    DVIBUF* dvi = TeXLink::State().dvibuf;
    ASSERT_EQ(dvi->page_count, 1);
    const uint8_t* run = nullptr;
    int n = TeXLink::DVIBUF_Get(dvi, dvi->page_offsets[0], &run);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(run), n).find("zzzz"), std::string::npos);
    // The error points into the buffer, and the log is a buffer too.
    ASSERT_EQ(TeXLink::TeX_Errors().size(), 1u);
    EXPECT_EQ(TeXLink::TeX_Errors()[0].source, doc);
    EXPECT_EQ(TeXLink::TeX_Errors()[0].line, 3);
    TextBuffer* log = TeXLink::Find_TeX_Buffer("doc.log");
    ASSERT_NE(log, nullptr);
    EXPECT_NE(text_of(log).find("Output written on doc.dvi"), std::string::npos);
    EXPECT_NE(text_of(TeXLink::Find_TeX_Buffer("* Console *")).find("Undefined control sequence"),
              std::string::npos);
    EXPECT_TRUE(posted("INFO: Adding Save state after: \\begin{document}"));
}

TEST_F(EngineLinkTest, SyncWithDroppedFontsKeepsOnlyTheEnginesFonts)
{
    int32_t offsets[2] = {100, 300}, count0[2] = {1, 2};
    char red[] = "Default:red";
    char* stacks[2] = {nullptr, red};
    DVIBUF engine{};
    engine.page_count = 2;
    engine.page_offsets = offsets;
    engine.page_count0 = count0;
    engine.total_bytes = 450;
    engine.page_color_stacks = stacks;
    engine.font_count = 30;
    TeXLink::State().dvibuf = &engine;
    DVI_Document document;
    for (int number = 0; number < 40; ++number)
        document.font_defs.push_back({number, 0, 0, 0, "f" + std::to_string(number), nullptr});

    TeXLink::Sync_DVI(&document, false);
    EXPECT_EQ(document.font_defs.size(), 40u);
    TeXLink::Sync_DVI(&document, true);
    ASSERT_EQ(document.font_defs.size(), 30u);
    for (const auto& def : document.font_defs)
        EXPECT_LT(def.number, 30);
    EXPECT_EQ(document.page_count, 2);
    EXPECT_EQ(document.page_offsets, (std::vector<int64_t>{100, 300, 450}));
    EXPECT_EQ(document.page_count0, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(document.color_stacks, (std::vector<std::string>{"", "Default:red"}));
}

// The source specials of pages, in order: what a click on the page finds
// its source line by.
std::vector<std::string> source_specials(const std::vector<std::string>& pages)
{
    constexpr unsigned char XXX1 = 239;
    std::vector<std::string> specials;
    for (const std::string& page : pages)
        for (size_t at = page.find("src:"); at != std::string::npos; at = page.find("src:", at + 1))
            if (at >= 2 && static_cast<unsigned char>(page[at - 2]) == XXX1) {
                size_t length = static_cast<unsigned char>(page[at - 1]);
                specials.push_back(page.substr(at, length));
            }
    return specials;
}

// The text of a file with `line` (1-based) put before line `before`.
std::string with_line(const std::string& text, int before, const std::string& line)
{
    size_t at = 0;
    for (int n = 1; n < before; ++n)
        at = text.find('\n', at) + 1;
    return text.substr(0, at) + line + "\n" + text.substr(at);
}

TEST_F(EngineLinkTest, ABufferWithWrappedLinesTypesetsAsLatexDoesFromDisk)
{
    // LaTeX's own sample, loaded as Scrivla loads a source: lines longer
    // than the margin are wrapped into pieces, which the engine must read
    // as the one line of the file (its line 88 is one of them).
    std::vector<unsigned char> bytes = Read_Bytes(Kpsewhich("sample2e.tex"));
    std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty());
    std::string path = folder.file("sample2e.tex");
    Write_Text(path, text);
    TextBuffer* doc = buf_load(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->lines, static_cast<int>(Split_Lines(text).size()));
    start_engine("sample2e.tex");

    std::vector<std::string> pages = engine_pages();
    std::vector<std::string> latex = Latex_Pages({{"sample2e.tex", text}}, "sample2e.tex");
    ASSERT_EQ(latex.size(), 3u);
    EXPECT_EQ(source_specials(pages), source_specials(latex));
    EXPECT_TRUE(pages == latex);

    // An edit on the last page resumes a state that read past the wrapped
    // line: the lines after it are still the file's.
    const int before = 190;
    int physical = 0;
    short column = 0;
    ASSERT_TRUE(buf_searchlinecol(doc, before - 1, 0, &physical, &column));
    doc->firstmodline = doc->lines;
    int l;
    short c;
    const std::string added = "An added sentence on the last page.\n";
    ASSERT_EQ(buf_inserttext(doc, physical, 0, added.data(), static_cast<int>(added.size()), &l, &c), 0);
    TeXLink::InvalidateBuffer(doc);
    EXPECT_GE(TeXLink::State().dvibuf->page_count, 1);
    continue_engine();
    std::string edited = with_line(text, before, "An added sentence on the last page.");
    latex = Latex_Pages({{"sample2e.tex", edited}}, "sample2e.tex");
    pages = engine_pages();
    EXPECT_EQ(source_specials(pages), source_specials(latex));
    EXPECT_TRUE(pages == latex);
}

struct PreviewRecord {
    DVI_Document* document = nullptr;
    std::vector<std::pair<int, std::string>> drops;
    std::vector<bool> sync_bar;
    int caret = -2;
};
PreviewRecord* preview_record = nullptr;

// `text` written to `path` and loaded into a buffer, the engine ready to
// typeset it; nothing when either fails.
TextBuffer* load_with_engine(const std::string& path, const std::string& text)
{
    Write_Text(path, text);
    TextBuffer* buffer = buf_load(path.c_str());
    if (!buffer || TeXLink::Load_TeX_Engine(ORVANE_LIBRARY) != 1)
        return nullptr;
    TeXLink::State().ready = true;
    TeXLink::Setup_TeX_Procs();
    return buffer;
}

// A three-page document loaded into a buffer, the engine ready to typeset it
// and its preview recorded in `preview`.
TextBuffer* load_three_page_book(const std::string& path, PreviewRecord& preview, DVI_Document& document)
{
    TextBuffer* book = load_with_engine(
        path, "\\documentclass{article}\n\\begin{document}\nOne.\\newpage\nTwo.\\newpage\nThree.\n\\end{document}\n");
    if (!book)
        return nullptr;
    preview_record = &preview;
    preview.document = &document;
    TeXLink::PreviewHooks hooks{};
    hooks.current_document = [] { return preview_record->document; };
    hooks.drop_pages_from = [](int page, const char* reason) { preview_record->drops.push_back({page, reason}); };
    hooks.caret_stop_index = [] { return preview_record->caret; };
    hooks.toggle_sync_preview_bar = [](bool on) { preview_record->sync_bar.push_back(on); };
    TeXLink::Set_Preview_Hooks(hooks);
    return book;
}

TEST_F(EngineLinkTest, AnEditedInputBufferSendsItsFirstChangedLineOnce)
{
    PreviewRecord preview;
    DVI_Document document;
    TextBuffer* book = load_three_page_book(folder.file("book.tex"), preview, document);
    ASSERT_NE(book, nullptr);

    const WorkingFolder working(folder.path());
    start_latex("book.tex");
    TeXLink::Sync_DVI(&document, false);
    EXPECT_EQ(document.page_count, 3);

    // An edit on the third page: the engine goes back to a state from before
    // the edit (its snapshots are spaced in time, so it may be an earlier
    // page); the third page goes, and the preview drops what the engine
    // no longer has.
    book->firstmodline = book->lines;
    int l;
    short c;
    ASSERT_EQ(buf_inserttext(book, 4, 0, "Changed ", 8, &l, &c), 0);
    ASSERT_EQ(book->firstmodline, 4);
    TeXLink::InvalidateBuffer(book);
    EXPECT_EQ(book->firstmodline, book->lines);
    EXPECT_LE(document.page_count, 2);
    ASSERT_EQ(preview.drops.size(), 1u);
    EXPECT_EQ(preview.drops[0], (std::pair<int, std::string>{document.page_count, "InvalidateBuffer/Pages"}));
    // A second update without edits sends nothing.
    TeXLink::InvalidateBuffer(book);
    EXPECT_EQ(preview.drops.size(), 1u);

    // The sync bar hears only changes, and only once there is a caret.
    TeXLink::Toggle_Sync_Preview_Bar(true);
    preview.caret = 0;
    TeXLink::Toggle_Sync_Preview_Bar(true);
    TeXLink::Toggle_Sync_Preview_Bar(true);
    TeXLink::Toggle_Sync_Preview_Bar(false);
    EXPECT_EQ(preview.sync_bar, (std::vector<bool>{true, false}));
}

// A buffer changed while an engine call runs (a reload when the program is
// activated inside the call's wait): the engine cannot be told then, but is
// told once the call ended, and the preview drops the pages it lost.
TextBuffer* reloaded_during_call = nullptr;

TEST_F(EngineLinkTest, AnEditTheEngineCannotHearDuringACallIsToldWhenTheCallEnds)
{
    PreviewRecord preview;
    DVI_Document document;
    TextBuffer* book = load_three_page_book(folder.file("reload.tex"), preview, document);
    ASSERT_NE(book, nullptr);

    const WorkingFolder working(folder.path());
    start_latex("reload.tex", {-1, 0, 0, 1, -1000000});
    TeXLink::Sync_DVI(&document, false);
    ASSERT_EQ(document.page_count, 1);

    // The call that typesets on to the end waits in the pump; there the
    // third page's line changes, as a reload changes it.
    reloaded_during_call = book;
    pellix::platform::set_event_pump([] {
        TextBuffer* changed = reloaded_during_call;
        if (!changed || !TeXLink::Engine_Call_Running())
            return;
        reloaded_during_call = nullptr;
        int l;
        short c;
        changed->firstmodline = changed->lines;
        buf_inserttext(changed, 4, 0, "Reloaded ", 9, &l, &c);
        TeXLink::InvalidateBuffer(changed);
    });
    TeXLink::Continue_To_Page(&document, 2);
    pellix::platform::set_event_pump(nullptr);
    ASSERT_EQ(reloaded_during_call, nullptr) << "the pump did not run during the call";
    EXPECT_LE(document.page_count, 2) << "the engine dropped the changed page";
    ASSERT_FALSE(preview.drops.empty());
    EXPECT_EQ(preview.drops.back(), (std::pair<int, std::string>{document.page_count, "InvalidateBuffer/Pages"}));

    // Typeset again, the third page has the new text.
    TeXPauseRequest all{-1, 0, 0, 0, -1000000};
    TeXLink::ContinueTeX(&all);
    TeXLink::Sync_DVI(&document, false);
    ASSERT_EQ(document.page_count, 3);
    const uint8_t* bytes = nullptr;
    DVIBUF* dvi = TeXLink::State().dvibuf;
    const int n = TeXLink::DVIBUF_Get(dvi, dvi->page_offsets[2], &bytes);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(bytes), n).find("Reloaded"), std::string::npos);
}

// Idle time with the caret on a page far from the engine's snapshots: the
// engine makes that place ready, so the keystroke there resumes from a
// snapshot a page or two before its page. While an edit waits to be told,
// the idle time goes nowhere.
TEST_F(EngineLinkTest, IdleTimeMakesTheCaretsPlaceReadyForAKeystroke)
{
    std::string path = folder.file("pages.tex");
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= 20; ++page)
        text += "Page " + std::to_string(page) + ".\\newpage\n";
    TextBuffer* pages = load_with_engine(path, text + "\\end{document}\n");
    ASSERT_NE(pages, nullptr);
    const WorkingFolder working(folder.path());
    start_latex("pages.tex");
    TeXPauseRequest all{-1, 0, 0, 0, -1000000};
    auto snapshots = [] { return std::atoi(TeXLink::State().entry.GetTeXString(6)); };

    // The first run leaves snapshots after pages 1, 9 and 17.
    const int line_of_page_14 = 2 + 13, line_of_page_4 = 2 + 3;   // 0-based buffer lines
    // A key waits all along: each slice ends at the first page boundary.
    int asked = 0;
    auto key_waiting = [&] {
        ++asked;
        return true;
    };
    int taken = snapshots();
    int slices = 0;
    while (TeXLink::Prepare_Caret_Place(pages, line_of_page_14, key_waiting) && slices < 100)
        ++slices;
    EXPECT_LT(slices, 100);
    EXPECT_EQ(asked, slices);
    EXPECT_GT(snapshots(), taken);
    int l;
    short c;
    pages->firstmodline = pages->lines;
    ASSERT_EQ(buf_inserttext(pages, line_of_page_14, 0, "Typed ", 6, &l, &c), 0);
    TeXLink::InvalidateBuffer(pages);
    TeXLink::ContinueTeX(&all);
    EXPECT_GE(std::atoi(TeXLink::State().entry.GetTeXString(3)), 12);

    ASSERT_EQ(buf_inserttext(pages, line_of_page_4, 0, "Not yet told ", 13, &l, &c), 0);
    taken = snapshots();
    EXPECT_FALSE(TeXLink::Prepare_Caret_Place(pages, line_of_page_4 + 3, key_waiting));
    EXPECT_EQ(snapshots(), taken);
}

// Once the caret's place is ready (and the rest of the document, or the
// user is still typing), idle time at rest asks the engine nothing,
// however often it comes, until the caret moves to another line, the text
// changes or the engine is called.
TEST_F(EngineLinkTest, IdleTimeAtRestAsksTheEngineNothing)
{
    std::string path = folder.file("rest.tex");
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= 6; ++page)
        text += "Page " + std::to_string(page) + ".\\newpage\n";
    TextBuffer* pages = load_with_engine(path, text + "\\end{document}\n");
    ASSERT_NE(pages, nullptr);
    const WorkingFolder working(folder.path());
    start_latex("rest.tex");
    auto no_key = [] { return false; };
    const int line = 2 + 4;
    int slices = 0;
    while (TeXLink::Prepare_Caret_Place(pages, line, no_key) && slices < 100)
        ++slices;
    ASSERT_LT(slices, 100);

    const uint64_t calls = TeXLink::Engine_Call_Count();
    for (int idle = 0; idle < 50; ++idle)
        EXPECT_FALSE(TeXLink::Prepare_Caret_Place(pages, line, no_key));
    EXPECT_EQ(TeXLink::Engine_Call_Count(), calls);

    // The caret on another line: the engine is asked again.
    TeXLink::Prepare_Caret_Place(pages, line + 1, no_key);
    EXPECT_GT(TeXLink::Engine_Call_Count(), calls);

    // An edit, told: asked again at the same place.
    while (TeXLink::Prepare_Caret_Place(pages, line, no_key) && slices < 200)
        ++slices;
    int l;
    short c;
    pages->firstmodline = pages->lines;
    ASSERT_EQ(buf_inserttext(pages, line, 0, "Typed ", 6, &l, &c), 0);
    TeXLink::InvalidateBuffer(pages);
    const uint64_t told = TeXLink::Engine_Call_Count();
    TeXLink::Prepare_Caret_Place(pages, line, no_key);
    EXPECT_GT(TeXLink::Engine_Call_Count(), told);
}

// The processes this program started and that are still running (not
// ended and waiting to be reaped), whichever of its threads started them.
std::set<pid_t> running_children()
{
    std::set<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t pid = 0; list >> pid;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (std::getline(stat, line) && line.substr(line.rfind(')') + 2, 1) != "Z")
                children.insert(pid);
        }
    }
    if (tasks)
        closedir(tasks);
    return children;
}

// In a program with windows the engine's calls run on a worker thread, and
// the engine's processes end with the thread that started them: the first
// of them, the snapshot from before the document, must outlive the call,
// so that an edit in the preamble goes back to it instead of starting the
// engine afresh.
// The script hears of the files the engine closed once the program is idle
// after the call, each with its buffer current: its handler (the outline
// read from a new .aux) held the engine up inside the call's wait.
std::vector<void (*)()> idle_tasks;
std::vector<std::string> made_current;
TextBuffer* current_buffer = nullptr;

void run_idle_tasks()
{
    std::vector<void (*)()> tasks;
    tasks.swap(idle_tasks);
    for (auto task : tasks)
        task();
}

// The shell's hooks with idle time kept in idle_tasks, and the buffers
// made current recorded by name (made_current), `current` the current
// one to begin with.
TeXLink::ShellHooks shell_with_idle_time(TextBuffer* current)
{
    TeXLink::ShellHooks hooks = TeXLink::Shell();
    hooks.when_idle = [](void (*task)()) { idle_tasks.push_back(task); };
    hooks.make_current = [](TextBuffer* buffer, Viewport*) {
        current_buffer = buffer;
        const std::string name = buffer->name;
        made_current.push_back(name.substr(name.find_last_of('/') + 1));
    };
    hooks.current = [](TextBuffer** buffer, Viewport** view) {
        *buffer = current_buffer;
        *view = nullptr;
    };
    idle_tasks.clear();
    made_current.clear();
    current_buffer = current;
    return hooks;
}

TEST_F(EngineLinkTest, TheScriptHearsOfTheClosedFilesOnceIdleAfterTheCall)
{
    PreviewRecord preview;
    DVI_Document document;
    TextBuffer* book = load_three_page_book(folder.file("closing.tex"), preview, document);
    ASSERT_NE(book, nullptr);
    TeXLink::Set_Shell_Hooks(shell_with_idle_time(book));

    const WorkingFolder working(folder.path());
    start_latex("closing.tex", {-1, 0, 0, 1, -1000000});
    TeXLink::Sync_DVI(&document, false);
    ASSERT_EQ(document.page_count, 1);

    // The call to the end waits in the pump, which runs the idle tasks as
    // the program's event loop does there.
    pellix::platform::set_event_pump(run_idle_tasks);
    TeXLink::Continue_To_Page(&document, -1);
    pellix::platform::set_event_pump(nullptr);
    ASSERT_EQ(document.page_count, 3);
    EXPECT_TRUE(record.events.empty()) << "told inside the call's wait";
    ASSERT_EQ(idle_tasks.size(), 1u);
    run_idle_tasks();
    // Each file once, though the pass without an .aux was typeset twice;
    // then the source is current again, as before the idle time.
    EXPECT_EQ(made_current, (std::vector<std::string>{"closing.aux", "closing.log", "closing.tex"}));
    ASSERT_EQ(record.events.size(), 2u);
    EXPECT_EQ(record.events.front().first, "$FileClosed");
    EXPECT_TRUE(idle_tasks.empty());
}

// A handler of the close that destroys the buffer current before the idle
// time: that buffer is not made current again.
TextBuffer* destroyed_by_handler = nullptr;

TEST_F(EngineLinkTest, ABufferTheCloseHandlerDestroysIsNotMadeCurrentAgain)
{
    PreviewRecord preview;
    DVI_Document document;
    TextBuffer* book = load_three_page_book(folder.file("closing.tex"), preview, document);
    ASSERT_NE(book, nullptr);
    destroyed_by_handler = buffer_with("* Scratch *", "notes");
    TeXLink::ShellHooks hooks = shell_with_idle_time(destroyed_by_handler);
    hooks.run_event = [](const char*, int, bool) {
        if (destroyed_by_handler) {
            ASSERT_EQ(buf_kill(destroyed_by_handler), 0);
            destroyed_by_handler = nullptr;
        }
    };
    TeXLink::Set_Shell_Hooks(hooks);

    const WorkingFolder working(folder.path());
    start_latex("closing.tex", {-1, 0, 0, 1, -1000000});
    TeXLink::Sync_DVI(&document, false);
    TeXLink::Continue_To_Page(&document, -1);
    ASSERT_EQ(document.page_count, 3);
    run_idle_tasks();
    EXPECT_EQ(destroyed_by_handler, nullptr) << "the handler ran";
    ASSERT_FALSE(made_current.empty());
    EXPECT_EQ(made_current.back(), "closing.log") << "the destroyed buffer stays gone";
}

TEST_F(EngineLinkTest, TheEnginesFirstProcessOutlivesTheCallThatStartedIt)
{
    std::string path = folder.file("pages.tex");
    // Taken before the engine is loaded: loading it starts the engine that
    // waits, its format loaded, for the document the start names.
    const std::set<pid_t> before = running_children();
    TextBuffer* pages =
        load_with_engine(path, "\\documentclass{article}\n\\begin{document}\nOne.\\newpage\nTwo.\n\\end{document}\n");
    ASSERT_NE(pages, nullptr);
    const WorkingFolder working(folder.path());
    pellix::platform::set_event_pump([] {});
    start_latex("pages.tex");
    std::set<pid_t> started;
    for (pid_t pid : running_children())
        if (!before.count(pid))
            started.insert(pid);
    ASSERT_EQ(started.size(), 1u);

    int l;
    short c;
    pages->firstmodline = pages->lines;
    ASSERT_EQ(buf_inserttext(pages, 0, 0, "%", 1, &l, &c), 0);
    TeXLink::InvalidateBuffer(pages);
    TeXPauseRequest all{-1, 0, 0, 0, -1000000};
    TeXLink::ContinueTeX(&all);
    pellix::platform::set_event_pump(nullptr);
    EXPECT_EQ(running_children().count(*started.begin()), 1u) << "the engine was started afresh";
    DVI_Document document;
    TeXLink::Sync_DVI(&document, false);
    EXPECT_EQ(document.page_count, 2);
}

TEST_F(EngineLinkTest, NoEngineNoInvalidation)
{
    TextBuffer* b = buffer_with("*x*", "text");
    b->firstmodline = 0;
    TeXLink::InvalidateBuffer(b);
    EXPECT_TRUE(posted("WARNING-InvalidatePages: Orvane is yet not ready."));
    EXPECT_EQ(b->firstmodline, 0);
}

}  // namespace
