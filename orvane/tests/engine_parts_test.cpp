// The engine's parts: terminal error lines, the program's command line,
// the DVI image built from the bytes the engine processes send, the
// messages between them, and the choice of the snapshot an edit resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "dvi/tests/dvi_builder.h"
#include "dvi/tests/peer_support.h"
#include "orvane/orvane_job.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "orvane/orvane_outputs.h"
#include "orvane/orvane_page_marks.h"
#include "orvane/orvane_page_policy.h"
#include "orvane/orvane_pages.h"
#include "orvane/orvane_snapshots.h"
#include "orvane/orvane_texts.h"
#include "orvane/orvane_tree.h"
#include "orvane/orvane_wire.h"
#include "orvane/preload/written_pages.h"

namespace {

struct ErrorLineCase {
    std::string text;
    bool is_error;
    std::string file;
    int line;
};

TEST(TerminalText, ErrorLinesAreFoundWhereverTheFileNameHasColons)
{
    const ErrorLineCase cases[] = {
        {"./doc.tex:12: Undefined control sequence.", true, "doc.tex", 12},
        {"a:b.tex:3: LaTeX Error: File `x.sty' not found.", true, "a:b.tex", 3},
        {"/abs/path/f.tex:7: Missing $ inserted.", true, "/abs/path/f.tex", 7},
        {"LaTeX Warning: Reference `x' on page 1 undefined on input line 5.", false, "", 0},
        {"Package hyperref: 12:30 is a time", false, "", 0},
        {"doc.tex:: nothing", false, "", 0},
        {":4: no file", false, "", 0},
    };
    for (const auto& c : cases) {
        orvane::ErrorLine error;
        EXPECT_EQ(orvane::Parse_Error_Line(c.text, &error), c.is_error) << c.text;
        if (c.is_error) {
            EXPECT_EQ(error.file, c.file) << c.text;
            EXPECT_EQ(error.line, c.line) << c.text;
        }
    }
}

TEST(TerminalText, TheContextLineGivesTheColumn)
{
    EXPECT_EQ(orvane::Context_Column("l.3 Hello \\undefinedfoo", 3), 19);
    EXPECT_EQ(orvane::Context_Column("l.3 ", 3), 0);
    EXPECT_EQ(orvane::Context_Column("l.30 Hello", 3), -1);
    EXPECT_EQ(orvane::Context_Column("<argument> x", 3), -1);
    EXPECT_EQ(orvane::Context_Line("l.30 Hello"), 30);
    EXPECT_EQ(orvane::Context_Line("l.7 "), 7);
    for (const char* other : {"<*> doc.tex", "l.x y", "l. 3", "l.12", "! Emergency stop."})
        EXPECT_EQ(orvane::Context_Line(other), -1) << other;
}

TEST(JobArgs, TheProgramsCommandLineBecomesTheEnginesArgv)
{
    std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode",
                                      "-ipc", "-srcinfo=14", "-tcx=cp227.tcx", "-doc.tex"};
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back(t.data());
    orvane::JobSpec job;
    std::string error;
    ASSERT_TRUE(orvane::Parse_Job_Args(static_cast<int>(argv.size()), argv.data(), &job, &error)) << error;
    std::vector<std::string> command = orvane::Engine_Command(job);
    EXPECT_EQ(command.front(), "pdftex");
    // Only TeX Live's restricted shell escape, never the unrestricted one.
    EXPECT_NE(std::find(command.begin(), command.end(), "-shell-restricted"), command.end());
    EXPECT_EQ(std::find(command.begin(), command.end(), "-shell-escape"), command.end());
    EXPECT_NE(std::find(command.begin(), command.end(), "-translate-file=cp227.tcx"), command.end());
    // A name that looks like an option is still a name.
    EXPECT_EQ(command.back(), "./-doc.tex");
    EXPECT_EQ(orvane::Job_Name("sub/a;b$c.tex"), "a;b$c");
}

TEST(DviImage, PagesComeWhenTheirBytesAreThereAndTrusted)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1).font_def({3, "cmr10"}).op(171 + 3).op('a').eop();
    int64_t second = dvi.size();
    dvi.bop(2).op('b').eop();
    int64_t end_of_pages = dvi.size();
    DviBuilder whole = dvi;
    whole.postamble();
    std::string bytes(whole.bytes.begin(), whole.bytes.end());

    // Sent in two pieces, the first ending inside page 2.
    orvane::DviImage image;
    image.write(0, bytes.substr(0, second + 10), second + 10);
    EXPECT_EQ(image.offsets, (std::vector<int32_t>{23}));
    image.write(second + 10, bytes.substr(second + 10), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(image.offsets, (std::vector<int32_t>{23, static_cast<int32_t>(second)}));
    EXPECT_EQ(image.count0, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(image.page_end(1), end_of_pages);
    ASSERT_EQ(image.fonts.count(3), 1u);
    EXPECT_STREQ(image.fonts[3].name, "cmr10");

    // Back to page 1: page 2 and the fonts it alone defined go.
    image.truncate(1, 0);
    EXPECT_EQ(image.page_count(), 1);
    EXPECT_EQ(static_cast<int64_t>(image.bytes.size()), second);

    // Bytes beyond the trusted end are never read as a page, and a look
    // ahead gives no more pages than it is allowed.
    orvane::DviImage ahead;
    ahead.write(0, bytes, second + 3);
    EXPECT_EQ(ahead.page_count(), 1);
    orvane::DviImage limited;
    limited.write(0, bytes, static_cast<int64_t>(bytes.size()), 1);
    EXPECT_EQ(limited.page_count(), 1);

    orvane::DviImage junk;
    junk.write(0, std::string("\xf7\x03\x00", 3), 3);
    EXPECT_EQ(junk.page_count(), 0);
    EXPECT_EQ(junk.preamble_end(), 0);
}

// A long document's image grows from the heap into memory mapped a huge
// page at a time, and a later run writes over bytes it holds (a look
// ahead's, those a resumed run shares with the old one). Its bytes and
// pages must come through every step.
TEST(DviImage, ALongImageKeepsItsBytesAsItGrowsAndIsWrittenOver)
{
    auto document = [](char fill_after_40) {
        DviBuilder dvi;
        dvi.preamble();
        for (int page = 1; page <= 160; ++page)
            dvi.bop(page).special(std::string(20000, page <= 40 ? 'x' : fill_after_40), 4).eop();
        return std::string(dvi.bytes.begin(), dvi.bytes.end());
    };
    const std::string first = document('x'), second = document('y');
    ASSERT_GT(first.size(), 3u << 20);
    auto write_from = [](orvane::DviImage* image, const std::string& bytes, size_t from) {
        for (size_t at = from; at < bytes.size(); at += 16384) {
            const std::string piece = bytes.substr(at, 16384);
            image->write(static_cast<int64_t>(at), piece, static_cast<int64_t>(at + piece.size()));
        }
    };
    orvane::DviImage image;
    write_from(&image, first, 0);
    ASSERT_EQ(image.page_count(), 160);
    EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), first);

    // Back to page 40, keeping some bytes of page 41, then the other
    // pages written from page 41 on.
    const int32_t page_41 = image.offsets[40];
    image.truncate(40, page_41 + 5000);
    write_from(&image, second, static_cast<size_t>(page_41));
    EXPECT_EQ(image.page_count(), 160);
    EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), second);
}

// The colours each page starts with: an edit that rolls the pages back
// and typesets others walks only the new pages, and they get the colours
// a walk over the whole document gives.
TEST(DviImage, ColoursAfterARollbackAreThoseOfTheWholeNewDocument)
{
    auto document = [](const char* second_page_special) {
        DviBuilder dvi;
        dvi.preamble();
        dvi.bop(1).special("color push rgb 1 0 0").eop();
        dvi.bop(2).special(second_page_special).special("background gray 0.9").eop();
        dvi.bop(3).special("color pop").eop();
        return std::string(dvi.bytes.begin(), dvi.bytes.end());
    };
    const std::string before = document("color push gray 0.5");
    const std::string after = document("color rgb 0 1 0");

    orvane::DviImage typed;
    typed.write(0, before, static_cast<int64_t>(before.size()));
    typed.find_colors();
    EXPECT_EQ(typed.color_stacks[2], "Default:rgb 1 0 0:gray 0.5");
    typed.truncate(1, 0);
    typed.write(0, after, static_cast<int64_t>(after.size()));
    typed.find_colors();

    orvane::DviImage whole;
    whole.write(0, after, static_cast<int64_t>(after.size()));
    whole.find_colors();
    ASSERT_EQ(whole.color_stacks.size(), 3u);
    EXPECT_EQ(whole.color_stacks[2], "Default:rgb 0 1 0");
    EXPECT_EQ(whole.backgrounds[1], "gray 0.9");
    EXPECT_EQ(typed.color_stacks, whole.color_stacks);
    EXPECT_EQ(typed.backgrounds, whole.backgrounds);
}

TEST(Wire, MessagesOfAnyLengthArriveWholeWithTheirDescriptor)
{
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    std::string big(200000, 'x');
    big[123456] = 'y';
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    orvane::WireWriter body;
    body.i32(-7).i64(1LL << 40).bytes(big);
    // More than the socket holds: the sender waits for the reader.
    bool sent = false;
    std::thread sender([&] { sent = orvane::Wire_Send(sockets[0], orvane::Wire::Out, body.body(), pipe_fds[0]); });
    orvane::WireMessage message;
    bool received = orvane::Wire_Receive(sockets[1], &message);
    sender.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(received);
    EXPECT_EQ(message.type, orvane::Wire::Out);
    EXPECT_GE(message.fd, 0);
    orvane::WireReader reader(message.body);
    EXPECT_EQ(reader.i32(), -7);
    EXPECT_EQ(reader.i64(), 1LL << 40);
    EXPECT_EQ(reader.bytes(), big);
    // Reading past the end gives nothing and says so.
    EXPECT_EQ(reader.bytes(), "");
    EXPECT_FALSE(reader.good());
    close(message.fd);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    close(sockets[0]);
    EXPECT_FALSE(orvane::Wire_Receive(sockets[1], &message));
    close(sockets[1]);

    // A length that claims more than the body holds is refused.
    orvane::WireWriter lying;
    lying.i64(1000).i32(1);
    orvane::WireReader short_reader(lying.body());
    EXPECT_EQ(short_reader.bytes(), "");
    EXPECT_FALSE(short_reader.good());
}

orvane::Snapshot snapshot_at(int kind, int pages, std::map<std::string, int32_t> consumed)
{
    orvane::Snapshot snapshot;
    snapshot.kind = kind;
    snapshot.pages = pages;
    snapshot.consumed = std::move(consumed);
    return snapshot;
}

// The program's copies of the job's output files, as the output
// callbacks leave them.
std::map<std::string, std::string> program_files;

int program_open(TeXFileRec* file, int32_t position)
{
    std::string& text = program_files[file->name->name];
    text.resize(static_cast<size_t>(position));
    file->mode = TEXFILE_MODE_BOUND;
    return 1;
}

int program_write(TeXFileRec* file, const char* data, int length)
{
    program_files[file->name->name].append(data, static_cast<size_t>(length));
    return 1;
}

int program_seek(TeXFileRec* file, int32_t position)
{
    program_files[file->name->name].resize(static_cast<size_t>(position));
    return 1;
}

int program_close(TeXFileRec*, int) { return 1; }

// A job whose files the program keeps (in program_files, emptied first).
void start_program_job(orvane::Outputs* outputs)
{
    program_files.clear();
    orvane::OutputProcs procs;
    procs.open = program_open;
    procs.write = program_write;
    procs.seek = program_seek;
    procs.close = program_close;
    procs.redirect = true;
    outputs->set_procs(procs);
    outputs->start_job();
}

// LaTeX opens its .toc for writing at \tableofcontents and fills it only
// at \end{document}: a pass that stops before the end leaves it empty,
// and the next pass must read it empty.
TEST(OutputFiles, AFileOpenedAndClosedWithoutAByteIsEmptyAfterAnEarlierPass)
{
    orvane::Outputs outputs;
    start_program_job(&outputs);
    outputs.file_write("doc.toc", 0, "\\contentsline {section}{1}\n");
    EXPECT_EQ(outputs.file_close("doc.toc", 28), "\\contentsline {section}{1}\n");
    EXPECT_EQ(outputs.file_close("doc.toc", 0), "");
    EXPECT_EQ(program_files["doc.toc"], "");
}

// The program's text as the editor keeps it: pieces, a '~' at the end of
// one that the next continues (a wrapped line). Its position counts pieces.
std::vector<std::string> pieces;

int pieces_open(TeXFileRec* file)
{
    file->served = 1;
    file->position = 0;
    return 1;
}

int pieces_line(TeXFileRec* file, char* destination, int size)
{
    if (file->position >= static_cast<int32_t>(pieces.size()))
        return -1;
    std::string line;
    for (bool more = true; more && file->position < static_cast<int32_t>(pieces.size());) {
        std::string piece = pieces[file->position++];
        more = !piece.empty() && piece.back() == '~';
        if (more)
            piece.pop_back();
        line += piece + " ";
    }
    line.resize(std::min<size_t>(line.size(), static_cast<size_t>(size - 1)));
    std::memcpy(destination, line.c_str(), line.size() + 1);
    return static_cast<int>(line.size());
}

TEST(Texts, ReadingOnAfterAnEditStartsAtTheChangedLinesFirstPiece)
{
    pieces = {"one~", "two", "three~", "four~", "five", "six"};
    orvane::Texts texts;
    texts.reset("doc.tex");
    texts.set_procs({pieces_open, pieces_line, nullptr}, true);
    orvane::TextAnswer answer = texts.find("doc.tex", false);
    ASSERT_EQ(answer.kind, orvane::FOUND_PROGRAM_TEXT);
    EXPECT_EQ(answer.lines.text, "one two\nthree four five\nsix\n");

    // The second line is typed over: the pieces before it stay.
    pieces = {"one~", "two", "THREE", "six", "seven"};
    ASSERT_TRUE(texts.invalidate("doc.tex", 2));
    EXPECT_EQ(texts.lines_from("doc.tex", 1).text, "THREE\nsix\nseven\n");
    EXPECT_EQ(texts.lines_from("doc.tex", 0).text, "one two\nTHREE\nsix\nseven\n");
}

int lines_served = 0;

int numbered_line(TeXFileRec* file, char* destination, int size)
{
    if (file->position >= 20000)
        return -1;
    ++lines_served;
    std::string line = "line " + std::to_string(file->position++) + " ";
    line.resize(std::min<size_t>(line.size(), static_cast<size_t>(size - 1)));
    std::memcpy(destination, line.c_str(), line.size() + 1);
    return static_cast<int>(line.size());
}

// An edit far from a long document's end costs the lines TeX reads on
// from there, one window at a time, never the rest of the document.
TEST(Texts, ALongTextIsServedAWindowAtATime)
{
    orvane::Texts texts;
    texts.reset("doc.tex");
    texts.set_procs({pieces_open, numbered_line, nullptr}, true);
    lines_served = 0;
    orvane::TextAnswer answer = texts.find("doc.tex", false);
    ASSERT_EQ(answer.kind, orvane::FOUND_PROGRAM_TEXT);
    EXPECT_TRUE(answer.lines.more);
    EXPECT_EQ(answer.lines.text.compare(0, 14, "line 0\nline 1\n"), 0);
    const int first_window = lines_served;
    EXPECT_LT(first_window, 10000);

    // The engine reads on where the window ended.
    orvane::TextWindow next = texts.lines_from("doc.tex", first_window);
    const std::string first_line = "line " + std::to_string(first_window) + "\n";
    EXPECT_EQ(next.text.compare(0, first_line.size(), first_line), 0);
    EXPECT_LE(lines_served, 2 * first_window + 1);

    // An edit near the start: again only a window is fetched.
    ASSERT_TRUE(texts.invalidate("doc.tex", 3));
    lines_served = 0;
    orvane::TextWindow after_edit = texts.lines_from("doc.tex", 2);
    EXPECT_TRUE(after_edit.more);
    EXPECT_LE(lines_served, first_window);

    // The window at the end says so.
    orvane::TextWindow last = texts.lines_from("doc.tex", 19999);
    EXPECT_EQ(last.text, "line 19999\n");
    EXPECT_FALSE(last.more);
    EXPECT_FALSE(texts.lines_from("doc.tex", 20000).more);
}

int counted_pieces_line(TeXFileRec* file, char* destination, int size)
{
    ++lines_served;
    return pieces_line(file, destination, size);
}

// The window after the one the engine reads is made while it reads that
// one; it must be the window the program's text gives when it is asked
// for, and an edit inside it must not leave its old lines to the engine.
TEST(Texts, TheWindowMadeAheadIsTheOneAskedForUntilAnEditInIt)
{
    auto text_of = [](int count, int changed) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back((i == changed ? "CHANGED " : "line ") + std::to_string(i) +
                            " of a text long enough to fill several windows");
        return lines;
    };
    pieces = text_of(3000, -1);
    orvane::Texts texts, asked;
    for (orvane::Texts* t : {&texts, &asked}) {
        t->reset("doc.tex");
        t->set_procs({pieces_open, counted_pieces_line, nullptr}, true);
    }
    orvane::TextAnswer answer = texts.find("doc.tex", false);
    asked.find("doc.tex", false);
    ASSERT_TRUE(answer.lines.more);
    const auto first_end = static_cast<int32_t>(std::count(answer.lines.text.begin(), answer.lines.text.end(), '\n'));

    texts.prepare_next();
    lines_served = 0;
    orvane::TextWindow ahead = texts.lines_from("doc.tex", first_end);
    EXPECT_EQ(lines_served, 0) << "the window was made ahead";
    orvane::TextWindow wanted = asked.lines_from("doc.tex", first_end);
    EXPECT_EQ(ahead.text, wanted.text);
    EXPECT_EQ(ahead.more, wanted.more);
    EXPECT_EQ(ahead.save_state_line, wanted.save_state_line);

    // The next one is made ahead, then a line in it is typed over.
    const auto second_end = first_end + static_cast<int32_t>(std::count(ahead.text.begin(), ahead.text.end(), '\n'));
    texts.prepare_next();
    pieces = text_of(3000, second_end + 5);
    ASSERT_TRUE(texts.invalidate("doc.tex", second_end + 6));
    orvane::TextWindow after_edit = texts.lines_from("doc.tex", second_end);
    EXPECT_NE(after_edit.text.find("CHANGED " + std::to_string(second_end + 5) + " "), std::string::npos);
}

// However the window made ahead is cut short (the engine asking for
// something else while it is made) and whatever size the window after an
// edit has, the windows the engine reads one after the other give the
// program's text, line for line; the window after an edit is small, so
// that its page does not wait for the lines of the pages after it.
TEST(Texts, WindowsCutShortOrAfterAnEditStillGiveTheWholeText)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back("line " + std::to_string(i) + " of a text long enough to fill several windows");
    pieces = lines;
    auto read_from = [](orvane::Texts& texts, orvane::TextWindow window, int32_t first) {
        std::string text;
        for (;;) {
            text += window.text;
            first += static_cast<int32_t>(std::count(window.text.begin(), window.text.end(), '\n'));
            if (!window.more)
                return text;
            window = texts.lines_from("doc.tex", first);
        }
    };
    std::string whole;
    for (const auto& line : lines)
        whole += line + "\n";
    struct Case {
        const char* what;
        int looks_before_the_engine_asks;   // < 0: it never does
    } cases[] = {{"made ahead whole", -1}, {"cut at its first look", 0}, {"cut after a few lines", 2}};
    for (const Case& c : cases) {
        orvane::Texts texts;
        texts.reset("doc.tex");
        texts.set_procs({pieces_open, counted_pieces_line, nullptr}, true);
        orvane::TextAnswer answer = texts.find("doc.tex", false);
        int looks = 0;
        auto engine_asks = [&] { return c.looks_before_the_engine_asks >= 0 && looks++ >= c.looks_before_the_engine_asks; };
        texts.prepare_next(engine_asks);
        const auto first_end = static_cast<int32_t>(std::count(answer.lines.text.begin(), answer.lines.text.end(), '\n'));
        EXPECT_TRUE(answer.lines.text + read_from(texts, texts.lines_from("doc.tex", first_end), first_end) == whole)
            << c.what;

        // An edit on line 101: the engine reads on from line 100.
        ASSERT_TRUE(texts.invalidate("doc.tex", 101)) << c.what;
        orvane::TextWindow after_edit = texts.lines_from("doc.tex", 100);
        EXPECT_LE(after_edit.text.size(), 9u * 1024) << c.what;
        texts.prepare_next(engine_asks);
        EXPECT_TRUE(read_from(texts, after_edit, 100) == whole.substr(whole.find("line 100 "))) << c.what;
    }
}

// The window a runner resumed after an edit asks for first is made when
// the program tells the engine of the edit: the runner's request then
// costs the program nothing, and gives the edited text all the same, also
// when another edit came in between.
TEST(Texts, TheWindowAfterAnEditIsMadeBeforeTheEngineAsksForIt)
{
    auto text_of = [](const char* changed) {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back((i == 100 ? std::string(changed) : "line ") + std::to_string(i) + " of a long text");
        return lines;
    };
    pieces = text_of("line ");
    orvane::Texts texts;
    texts.reset("doc.tex");
    texts.set_procs({pieces_open, counted_pieces_line, nullptr}, true);
    ASSERT_EQ(texts.find("doc.tex", false).kind, orvane::FOUND_PROGRAM_TEXT);
    for (const char* typed : {"FIRST ", "SECOND "}) {
        pieces = text_of(typed);
        ASSERT_TRUE(texts.invalidate("doc.tex", 101)) << typed;
        texts.prepare_from("doc.tex", 100);
        lines_served = 0;
        orvane::TextWindow window = texts.lines_from("doc.tex", 100);
        EXPECT_EQ(lines_served, 0) << typed;
        EXPECT_EQ(window.text.rfind(std::string(typed) + "100 of a long text\nline 101 ", 0), 0u) << typed;
        EXPECT_LE(window.text.size(), 9u * 1024) << typed;
        EXPECT_TRUE(window.more) << typed;
    }
    // Made, then the text changes again before the engine asks.
    texts.prepare_from("doc.tex", 100);
    pieces = text_of("THIRD ");
    ASSERT_TRUE(texts.invalidate("doc.tex", 101));
    EXPECT_EQ(texts.lines_from("doc.tex", 100).text.rfind("THIRD 100 ", 0), 0u);
}

// What a pass read of the job's files against what it wrote: the .aux
// counts as changed only where its read at \begin{document} sees it, not
// in the \@writefile lines that fill the contents files.
TEST(Texts, AnAuxChangedOnlyInItsContentsLinesIsNoChangeButTheContentsAre)
{
    const std::string aux = "\\relax \n\\newlabel{a}{{1}{1}}\n\\@writefile{toc}{\\contentsline {section}{A}{1}}\n";
    struct Case {
        const char* what;
        std::string aux;
        std::vector<std::string> changed;
    };
    const Case cases[] = {
        {"the same files", aux, {}},
        {"a contents line changed", "\\relax \n\\newlabel{a}{{1}{1}}\n\\@writefile{toc}{\\contentsline {section}{B}{1}}\n",
         {"doc.toc"}},
        {"a label changed", "\\relax \n\\newlabel{a}{{1}{2}}\n\\@writefile{toc}{\\contentsline {section}{A}{2}}\n",
         {"doc.aux", "doc.toc"}},
    };
    for (const Case& c : cases) {
        orvane::Texts texts;
        texts.reset("doc.tex");
        texts.store("doc.aux", aux);
        texts.store("doc.toc", "\\contentsline {section}{A}{1}\n");
        const std::map<std::string, int32_t> read = {{"doc.aux", 1}, {"doc.toc", 1}};
        texts.store("doc.aux", c.aux);
        texts.store("doc.toc", c.aux == aux ? "\\contentsline {section}{A}{1}\n" : "\\contentsline {section}{B}{1}\n");
        EXPECT_EQ(texts.changed_since(read), c.changed) << c.what;
    }
}

// A pass that reads a job's file and writes it again is sure to be
// typeset again once a complete line of what it wrote differs from the
// file it read (for the .aux, in what its read at \begin{document} sees).
TEST(Texts, APassWritingItsFileOtherwiseThanItReadItIsSureToRunAgain)
{
    const std::string aux = "\\relax \n\\@writefile{toc}{\\contentsline {section}{A}{1}}\n\\newlabel{a}{{1}{1}}\n";
    struct Case {
        const char* what;
        const char* name;
        std::string written;
        bool may_end_as_read;
    };
    const Case cases[] = {
        {"nothing written yet", "doc.aux", "", true},
        {"the same first lines", "doc.aux", "\\relax \n\\@writefile{toc}{\\contentsline {section}{A}{1}}\n", true},
        {"a label's line still being written", "doc.aux", "\\relax \n\\newlabel{a}{{1}{", true},
        {"a label on another page", "doc.aux", "\\relax \n\\newlabel{a}{{1}{2}}\n", false},
        {"only a contents line differs", "doc.aux", "\\relax \n\\@writefile{toc}{\\contentsline {section}{B}{1}}\n", true},
        {"a line more than was read", "doc.aux", aux + "\\newlabel{b}{{2}{2}}\n", false},
        {"a contents line of another file", "doc.toc", "\\contentsline {section}{B}{1}\n", false},
        {"the contents as read", "doc.toc", "\\contentsline {section}{A}{1}\n", true},
    };
    for (const Case& c : cases) {
        orvane::Texts texts;
        texts.reset("doc.tex");
        texts.store("doc.aux", aux);
        texts.store("doc.toc", "\\contentsline {section}{A}{1}\n");
        EXPECT_EQ(texts.may_end_as_read(c.name, 1, c.written), c.may_end_as_read) << c.what;
    }
    // A version read that is no longer known: nothing is foreseen.
    orvane::Texts texts;
    texts.reset("doc.tex");
    EXPECT_TRUE(texts.may_end_as_read("doc.aux", 1, "\\newlabel{a}{{1}{2}}\n"));
}

// The engine looks at the pass's .aux after every page and compares only
// what was written since; a page rolled back and written otherwise (an
// edit resumed before it) must be compared again, even when the new text
// is as long as the old.
TEST(Texts, ARolledBackPageOfAFileIsComparedAgain)
{
    orvane::Outputs outputs;
    start_program_job(&outputs);
    orvane::Texts texts;
    texts.reset("doc.tex");
    texts.store("doc.aux", "\\relax \n\\newlabel{a}{{1}{1}}\n\\newlabel{b}{{2}{2}}\n");
    orvane::ReadAgreement agreed;
    auto may_end_as_read = [&] {
        const std::string* written = outputs.open_file_text("doc.aux");
        return written && texts.may_end_as_read("doc.aux", 1, *written, outputs.file_cuts("doc.aux"), &agreed);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool may_end_as_read;
    };
    orvane::OutputsMark after_page_1;
    int64_t length = 0;
    auto write = [&](const std::string& text) {
        outputs.file_write("doc.aux", length, text);
        length += static_cast<int64_t>(text.size());
    };
    const Step steps[] = {
        {"page 1 as read", [&] { write("\\relax \n\\newlabel{a}{{1}{1}}\n"); after_page_1 = outputs.mark(); }, true},
        {"page 2 as read", [&] { write("\\newlabel{b}{{2}{2}}\n"); }, true},
        {"page 2 rolled back and written otherwise",
         [&] {
             outputs.rollback(after_page_1);
             length = after_page_1.open_files.at("doc.aux");
             write("\\newlabel{b}{{2}{3}}\n");
         },
         false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(may_end_as_read(), step.may_end_as_read) << step.what;
    }
    // Written again from the start, the same length again.
    agreed = orvane::ReadAgreement{};
    length = 0;
    write("\\relax \n\\newlabel{a}{{1}{1}}\n");
    EXPECT_TRUE(may_end_as_read());
    length = 0;
    write("\\relax \n\\newlabel{a}{{1}{2}}\n");
    EXPECT_FALSE(may_end_as_read()) << "rewritten from the start";
}

// The page that reads a line, found through the index kept beside the
// pages' marks: it follows pages taken back and typeset again after an
// edit that moved the lines (forty lines a page where there were ten), a
// file no page read, and a page whose own count of a file lies below an
// earlier one's.
TEST(PageMarks, ThePageThatReadsALineFollowsThePagesTypesetAgain)
{
    orvane::PageMarks marks;
    auto mark = [](std::map<std::string, int32_t> consumed) {
        orvane::PageMark m;
        m.consumed = std::move(consumed);
        return m;
    };
    for (int32_t page = 1; page <= 6; ++page)
        marks.set(page, mark({{"doc.tex", 10 * page}, {"doc.aux", orvane::CONSUMED_ALL}}));
    marks.set(7, mark({{"doc.tex", 65}, {"chapter.tex", 30}}));
    marks.set(8, mark({{"doc.tex", 50}, {"chapter.tex", 80}}));   // a count below the page before's
    marks.set(9, mark({{"doc.tex", 90}}));
    struct Case {
        const char* what;
        const char* name;
        int32_t line, page;
    } before_edit[] = {
        {"the first line", "doc.tex", 1, 1},
        {"the last line of a page", "doc.tex", 20, 2},
        {"the first line of the next", "doc.tex", 21, 3},
        {"read on page 7", "doc.tex", 62, 7},
        {"past page 7's count, not read again by page 8", "doc.tex", 66, 9},
        {"a second file", "chapter.tex", 31, 8},
        {"past every page", "doc.tex", 91, 0},
        {"a file read whole", "doc.aux", 5000, 1},
        {"a file no page read", "other.tex", 1, 0},
    };
    for (const Case& c : before_edit)
        EXPECT_EQ(marks.page_reading(c.name, c.line), c.page) << c.what;

    // An edit on page 3: the pages after the second go, and come again
    // with forty lines a page.
    marks.erase_after(2);
    EXPECT_EQ(marks.page_reading("doc.tex", 21), 0) << "the pages taken back read nothing";
    EXPECT_EQ(marks.page_reading("chapter.tex", 1), 0) << "only pages taken back read that file";
    EXPECT_EQ(marks.find(3), nullptr);
    for (int32_t page = 3; page <= 5; ++page)
        marks.set(page, mark({{"doc.tex", 40 * page}}));
    Case after_edit[] = {
        {"a page kept", "doc.tex", 15, 2},
        {"the first page typeset again", "doc.tex", 21, 3},
        {"moved from page 7 to page 4", "doc.tex", 150, 4},
        {"past the last page", "doc.tex", 201, 0},
        {"a file the new pages did not read", "chapter.tex", 31, 0},
    };
    for (const Case& c : after_edit)
        EXPECT_EQ(marks.page_reading(c.name, c.line), c.page) << c.what;

    // A mark set again in place takes the index anew.
    marks.set(4, mark({{"doc.tex", 500}}));
    EXPECT_EQ(marks.page_reading("doc.tex", 300), 4);
    marks.clear();
    EXPECT_EQ(marks.page_reading("doc.tex", 1), 0);
    EXPECT_TRUE(marks.empty());
}

TEST(Snapshots, AnEditResumesTheNewestThatHadNotReadItsLine)
{
    orvane::Snapshots list;
    list.add(snapshot_at(orvane::SNAPSHOT_START, 0, {}));
    list.add(snapshot_at(orvane::SNAPSHOT_JOB_FILE, 0, {{"doc.tex", 12}, {"doc.aux", orvane::CONSUMED_ALL}}));
    list.add(snapshot_at(orvane::SNAPSHOT_PAGE, 1, {{"doc.tex", 40}, {"doc.aux", orvane::CONSUMED_ALL}}));
    list.add(snapshot_at(orvane::SNAPSHOT_PAGE, 2,
                         {{"doc.tex", 75}, {"doc.aux", orvane::CONSUMED_ALL}, {"part.tex", orvane::CONSUMED_ALL}}));
    // Line 75 was read by the page-2 snapshot: the one before it resumes.
    EXPECT_EQ(list.newest_before("doc.tex", 75), 2);
    EXPECT_EQ(list.newest_before("doc.tex", 76), 3);
    EXPECT_EQ(list.newest_before("doc.tex", 5), 0);
    // A file read whole is edited too late for every snapshot after it.
    EXPECT_EQ(list.newest_before("part.tex", 1000000), 2);
    EXPECT_EQ(list.newest_not_reading({"doc.aux"}), 0);
    EXPECT_EQ(list.newest_not_reading({"doc.toc"}), 3);
}

// The snapshots an edit drops leave the list at once, but their processes
// are told to end (their socket closed) only when the engine says so:
// each one's memory is torn down as it ends, which would slow the runner
// typesetting the edit. Clearing the list ends them all at once.
TEST(Snapshots, DiscardedOnesEndWhenTold)
{
    // Each snapshot's process stands for the far end of its socket.
    std::vector<int> processes;
    auto with_process = [&](int32_t pages) {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        orvane::Snapshot snapshot = snapshot_at(orvane::SNAPSHOT_PAGE, pages, {});
        snapshot.socket = ends[0];
        processes.push_back(ends[1]);
        return snapshot;
    };
    auto told_to_end = [&](size_t which) {
        pollfd ended{processes[which], POLLIN, 0};
        return poll(&ended, 1, 0) == 1 && (ended.revents & (POLLHUP | POLLIN)) != 0;
    };
    orvane::Snapshots list;
    for (int32_t pages : {1, 2, 3})
        list.add(with_process(pages));
    list.discard_after(0);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(told_to_end(1));
    EXPECT_FALSE(told_to_end(2));
    list.end_discarded();
    EXPECT_TRUE(told_to_end(1));
    EXPECT_TRUE(told_to_end(2));
    EXPECT_FALSE(told_to_end(0));

    list.add(with_process(4));
    list.discard_after(0);
    list.clear();
    EXPECT_TRUE(told_to_end(0));
    EXPECT_TRUE(told_to_end(3));
    for (int process : processes)
        close(process);
}

TEST(Snapshots, ThinningKeepsTheNewestTheRunnersOwnAndEvenSpacing)
{
    orvane::Snapshots list;
    list.add(snapshot_at(orvane::SNAPSHOT_START, 0, {}));
    for (int page : {1, 2, 3, 4, 10, 20})
        list.add(snapshot_at(orvane::SNAPSHOT_PAGE, page, {}));
    int keep = 2;     // the runner took the state of page 2's snapshot
    int origin = 3;   // and was forked from page 3's: it dies with it
    list.thin(4, &keep, &origin, 0);
    std::vector<int> pages;
    for (size_t i = 0; i < list.size(); ++i)
        pages.push_back(list[i].pages);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 20}));
    EXPECT_EQ(list[keep].pages, 2);
    EXPECT_EQ(list[origin].pages, 3);
}

// Typing resumes the same snapshot again and again: the snapshots of the
// pages just after it stay, and the distant ones are thinned instead.
TEST(Snapshots, ThinningSparesThePagesAfterTheLatestResume)
{
    orvane::Snapshots list;
    list.add(snapshot_at(orvane::SNAPSHOT_START, 0, {}));
    for (int page : {1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 30})
        list.add(snapshot_at(orvane::SNAPSHOT_PAGE, page, {}));
    int keep = 6;   // page 20 was resumed for the latest edit
    int origin = keep;
    list.thin(7, &keep, &origin, 3);
    std::vector<int> pages;
    for (size_t i = 0; i < list.size(); ++i)
        pages.push_back(list[i].pages);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 5, 20, 21, 22, 23, 30}));
    EXPECT_EQ(list[keep].pages, 20);
}

// The pages after which a pass of `pages` pages takes snapshots when the
// user works at `focus`, the first one after page `first`.
std::vector<int> snapshot_pages(int first, int pages, int focus)
{
    std::vector<int> taken = {first};
    for (int page = first + 1; page <= pages; ++page)
        if (orvane::Snapshot_Due(page, taken.back(), focus))
            taken.push_back(page);
    return taken;
}

// A pass takes few snapshots, further apart the further they are from
// where the user works, and never more than eight pages apart near it: a
// 500-page first run some log2 of its pages, the pass after an edit on
// page 200 as many on either side.
TEST(Snapshots, TheSpacingGrowsWithTheDistanceFromWhereTheUserWorks)
{
    EXPECT_EQ(snapshot_pages(1, 500, 0), (std::vector<int>{1, 9, 17, 33, 65, 129, 257}));
    const std::vector<int> around_edit = snapshot_pages(1, 500, 200);
    EXPECT_LE(around_edit.size(), 16u);
    for (size_t i = 1; i < around_edit.size(); ++i) {
        const int gap = around_edit[i] - around_edit[i - 1];
        EXPECT_GE(gap, 8);
        if (std::abs(around_edit[i] - 200) <= 16) {
            EXPECT_EQ(gap, 8) << "after page " << around_edit[i - 1];
        }
    }
}

// The pages of a pass of `pages` pages after which the runner asks the
// program (a snapshot is due there, or it pauses), the program granting
// every snapshot, or refusing them all when the pass `runs_again`; the
// edited line, if any, is read on page `edit_read_on`.
std::vector<int> pages_asked(orvane::PagePolicy policy, orvane::NewestSnapshot newest, int first, int pages,
                             int edit_read_on, bool runs_again)
{
    std::vector<int> asked;
    for (int page = first; page <= pages; ++page) {
        std::map<std::string, int32_t> consumed;
        if (!policy.edit_file.empty())
            consumed[policy.edit_file] = page < edit_read_on ? policy.edit_line - 1 : policy.edit_line;
        const bool due = orvane::Page_Snapshot_Due(policy, newest, page, consumed);
        if (orvane::Page_Answer_Wanted(policy, page, due)) {
            asked.push_back(page);
            policy.snapshots_refused = runs_again;
        }
        if (due && !runs_again)
            newest = {true, page};
        if (policy.page_goal > 0 && page >= policy.page_goal)
            break;
    }
    return asked;
}

// The runner waits for the program only where a snapshot is due or where
// it pauses: a few pages of a whole pass, none of the pages before a page
// the viewer waits for but the last two before an edited line, only the
// first page of a pass the program knows to be typeset again, every page
// of a replay the program steers itself.
TEST(PagePolicy, TheRunnerAsksTheProgramOnlyWhereASnapshotIsDueOrItPauses)
{
    orvane::PagePolicy whole;
    orvane::PagePolicy up_to_page_40;
    up_to_page_40.page_goal = 40;
    orvane::PagePolicy typing;   // the line typed in was read on page 30, before the edit
    typing.page_goal = 31;
    typing.edit_file = "doc.tex";
    typing.edit_line = 500;
    typing.edit_read_by = 30;
    orvane::PagePolicy replay;
    replay.page_goal = 12;
    replay.ask_every_page = true;
    struct Case {
        const char* what;
        orvane::PagePolicy policy;
        orvane::NewestSnapshot newest;
        int first;
        std::vector<int> asked;
    } cases[] = {
        {"a first run of 300 pages", whole, {}, 1, {1, 9, 17, 33, 65, 129, 257}},
        {"the first 40 pages", up_to_page_40, {}, 1, {40}},
        {"a keystroke resumed after page 20", typing, {true, 20}, 21, {28, 29, 31}},
        {"a replay", replay, {true, 4}, 5, {5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages_asked(c.policy, c.newest, c.first, 300, 30, false), c.asked) << c.what;
    EXPECT_EQ(pages_asked(whole, {}, 1, 300, 30, true), std::vector<int>{1}) << "a pass typeset again";
}

// On its way to a place while the program is idle, the runner takes a
// snapshot after the last two pages before the page that reads the place's
// line, as far as the lines the pages read foretell it: the page that
// reads 40 lines a page, for line 200, snapshots after the pages that end
// at lines 120 and 160, and none once the line is read. A page that read
// none of the file counts as one line a page.
TEST(PagePolicy, ARunOnTowardsAPlaceSnapshotsTheLastTwoPagesBeforeIt)
{
    struct Case {
        const char* what;
        int read, read_before, line;
        bool snapshot;
    } cases[] = {
        {"three pages before", 80, 40, 200, false},
        {"two pages before", 120, 80, 200, true},
        {"the page before", 160, 120, 200, true},
        {"the page that reads the line", 200, 160, 200, false},
        {"past it", 240, 200, 200, false},
        {"a longer page foretells a nearer line", 100, 20, 250, true},
        {"a page of a figure alone, far from the line", 100, 100, 200, false},
        {"a page of a figure alone, right before the line", 199, 199, 200, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvane::Snapshot_Before_Place(c.read, c.read_before, c.line), c.snapshot) << c.what;
}

// The runner on its way to a place knows the rule from its policy: it
// pauses after the page that reads the place's line, takes the snapshots
// before it unless the program refused them for the pass, and does
// neither without a place or before it reads the place's file.
TEST(PagePolicy, ARunnerOnItsWayToAPlacePausesThereAndSnapshotsBeforeIt)
{
    orvane::PagePolicy toward;
    toward.place_file = "doc.tex";
    toward.place_line = 200;
    orvane::PagePolicy refused = toward;
    refused.snapshots_refused = true;
    const orvane::PagePolicy nowhere;
    const std::map<std::string, int32_t> other_file_only{{"doc.aux", 500}};
    struct Case {
        const char* what;
        const orvane::PagePolicy& policy;
        int read_before;
        std::map<std::string, int32_t> consumed;
        bool snapshot, reached;
    } cases[] = {
        {"far before", toward, 40, {{"doc.tex", 80}}, false, false},
        {"the page before", toward, 120, {{"doc.tex", 160}}, true, false},
        {"the place's page", toward, 160, {{"doc.tex", 210}}, false, true},
        {"snapshots refused", refused, 120, {{"doc.tex", 160}}, false, false},
        {"refused, the place's page", refused, 160, {{"doc.tex", 210}}, false, true},
        {"no place", nowhere, 120, {{"doc.tex", 160}}, false, false},
        {"its file not read yet", toward, 0, other_file_only, false, false},
    };
    for (const Case& c : cases) {
        const orvane::PlaceStep step = orvane::Page_Place_Step(c.policy, c.read_before, c.consumed);
        EXPECT_EQ(step.snapshot, c.snapshot) << c.what;
        EXPECT_EQ(step.reached, c.reached) << c.what;
    }
    orvane::WireWriter writer;
    orvane::Write_Page_Policy(&writer, toward);
    orvane::WireReader reader(writer.body());
    const orvane::PagePolicy read = orvane::Read_Page_Policy(&reader);
    EXPECT_EQ(read.place_file, "doc.tex");
    EXPECT_EQ(read.place_line, 200);
}

// The engine's heap in huge pages, whatever tunables the program has.
TEST(JobArgs, TheEngineAsksForHugePagesBesideTheProgramsTunables)
{
    EXPECT_EQ(orvane::Engine_Tunables(nullptr), "GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    EXPECT_EQ(orvane::Engine_Tunables(""), "GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    EXPECT_EQ(orvane::Engine_Tunables("glibc.malloc.check=3"),
              "GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.hugetlb=1");
}

// The runs of `runs` as page numbers from `base`: "1-4 5-6 ".
std::string page_numbers(const orvane_preload::PageRuns& runs, uintptr_t base)
{
    std::string text;
    for (const orvane_preload::PageRun& run : runs)
        text += std::to_string((run.start - base) / 4096) + "-" + std::to_string((run.end - base) / 4096) + " ";
    return text;
}

// The choice of a process forked from this one, over `pages` pages from `base`.
std::string choice(int pagemap, pid_t origin, const orvane_preload::PageHistory& history, const unsigned char* base, size_t pages)
{
    const auto start = reinterpret_cast<uintptr_t>(base);
    orvane_preload::WrittenPages written(pagemap, origin, history);
    written.Add_Range(start, start + pages * 4096);
    orvane_preload::PageHistory next = written.Next();
    return "copy " + page_numbers(next.copied, start) + "| left out " + page_numbers(next.left_out, start) + "| rewritten " +
           page_numbers(next.rewritten, start);
}

// A runner forked from a snapshot copies ahead the pages its predecessor
// wrote; at its own fork only the pages it wrote since are copied again:
// those not copied ahead, and those copied and changed since. A page left
// out at an earlier fork and written since is copied from then on even
// when found unchanged (TeX writes some pages back as they were). Without
// the snapshot to read every page held alone counts; a page the snapshot
// never had counts as written.
TEST(WrittenPages, OnlyThePagesWrittenSinceTheForkAreCopiedAhead)
{
    ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096);
    constexpr size_t PAGES = 8;
    auto* area = static_cast<unsigned char*>(mmap(nullptr, PAGES * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    madvise(area, PAGES * 4096, MADV_NOHUGEPAGE);
    for (size_t i = 0; i < PAGES * 4096; ++i)
        area[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    const auto page = [&](int n) { return reinterpret_cast<uintptr_t>(area) + static_cast<uintptr_t>(n) * 4096; };
    orvane_preload::PageHistory history;
    history.copied_known = true;
    history.copied = {{page(0), page(2)}, {page(3), page(4)}};
    history.left_out = {{page(5), page(6)}};
    history.rewritten = {{page(1), page(2)}};
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t origin = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Pages 0, 1 and 3 copied ahead; 2, 3 and 5 written; 4, 6 and 7 still shared.
        constexpr int POPULATE_WRITE = 23;
        madvise(area, 2 * 4096, POPULATE_WRITE);
        madvise(area + 3 * 4096, 4096, POPULATE_WRITE);
        for (int n : {2, 3, 5})
            area[n * 4096 + 100] ^= 0xff;
        auto* fresh = static_cast<unsigned char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        fresh[0] = 1;
        int pagemap = open("/proc/self/pagemap", O_RDONLY);
        const std::string found = choice(pagemap, origin, history, area, PAGES) + "\n" + choice(pagemap, -1, history, area, PAGES) +
                                  "\n" + choice(pagemap, origin, orvane_preload::PageHistory{}, fresh, 1);
        if (write(results[1], found.data(), found.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(results[1]);
    std::string found;
    char buffer[256];
    for (ssize_t n; (n = read(results[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<size_t>(n));
    close(results[0]);
    waitpid(child, nullptr, 0);
    munmap(area, PAGES * 4096);
    EXPECT_EQ(found,
              "copy 1-4 5-6 | left out 0-1 5-6 | rewritten 1-2 5-6 \n"   // the snapshot read
              "copy 0-4 5-6 | left out 5-6 | rewritten 1-2 5-6 \n"       // no snapshot to compare with
              "copy 0-1 | left out | rewritten ");                        // a page the snapshot never had
}

}  // namespace
