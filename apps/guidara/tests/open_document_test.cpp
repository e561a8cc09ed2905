/*
 * Follows a document reference through OpenDocument: to an installed file, or to a copy fetched by
 * the downloader, and on to the program that shows it. No real reader or server takes part.
 * Recorder stands in for the launcher and notes its calls in static lists, while a shell script
 * plays the downloader, serves files from a folder and logs its arguments. The tests compare these
 * records, the message ring and the files on disk. Since Recorder's state is shared by the whole
 * program, it must be reset before a test relies on it.
 */
#include "apps/guidara/downloader.h"
#include "apps/guidara/open_document.h"
#include "guidara_world.h"
#include "lokadis/lokadis.h"
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include "build_paths.h"

namespace guidara {
namespace {

using testing::DocRoot;
using testing::DownloadRoot;
using testing::MessageSeen;
using testing::TestRoot;
using testing::WriteFile;

// Holds the header and the "startxref" that a downloaded PDF needs to be accepted; without either
// the download counts as failed.
const std::string kCompletePdf = "%PDF-1.5\n1 0 obj<<>>endobj\nstartxref\n9\n%%EOF\n";

// A launcher that records what it was asked, as one text per call.
struct Recorder {
    // The calls in the order they came, each beginning with a word for its kind: run, shell, help,
    // find or url. The members are static because the launcher's lambdas capture nothing.
    static std::vector<std::string> calls;
    static std::string reader;  // what find_executable answers
    // The tests take 33 here and 42 from the shell as success, and 2 and 31 as failure.
    static int run_result;
    static int shell_result;
    // What the dialog was told, in order: a download gives false, then true.
    static std::vector<bool> dialog_states;
    static std::vector<std::string> boxes;

    static DocumentLauncher Launcher() {
        return DocumentLauncher{
            [](const std::string& command) {
                calls.push_back("run " + command);
                return run_result;
            },
            [](const std::string& file, const std::string& parameters) {
                calls.push_back("shell " + file + " [" + parameters + "]");
                return shell_result;
            },
            [](const std::string& file, const std::string& keyword) { calls.push_back("help " + file + " [" + keyword + "]"); },
            [](const std::string& file) {
                calls.push_back("find " + file);
                return reader;
            },
            [](const std::string& url) {
                calls.push_back("url " + url);
                return 42;
            }};
    }
};
std::vector<std::string> Recorder::calls;
std::string Recorder::reader;
int Recorder::run_result = 33;
int Recorder::shell_result = 42;
std::vector<bool> Recorder::dialog_states;
std::vector<std::string> Recorder::boxes;

// Reads a log with one argument per line and "--end--" after each run, so arguments with spaces
// stay whole. Each end mark opens a new empty run, and the last one is dropped: "-a", "x",
// "--end--" gives one run of two words. A log that does not exist gives an empty list, which is
// how the tests see that the downloader was not started.
std::vector<std::vector<std::string>> ReadWordLog(const std::string& path) {
    std::vector<std::vector<std::string>> runs(1);
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line == "--end--")
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
}

class OpenDocumentTest : public ::testing::Test {
protected:
    // Recorder's lists and answers outlive a test, so all of them go back to their starting
    // values, with both results set to success.
    void SetUp() override {
        testing::SetUpWorld();
        Recorder::calls.clear();
        Recorder::reader.clear();
        Recorder::run_result = 33;
        Recorder::shell_result = 42;
        Recorder::dialog_states.clear();
        Recorder::boxes.clear();
        // In a template "<viewer>" becomes the path of that program, or nothing if it is not
        // found, "^.dvi" the path of the document and "{#}" the parameters. "viewer" exists only
        // in tests that write it to the program folder.
        WriteFile(TestRoot() + "/texmf/guidara/guidara.INI", "[Setup]\nRoot=%s/opt/doc\n[Extensions]\n"
                                                             "dvi=<viewer> ^.dvi {#}\n"
                                                             "html=<missing-browser> ^.html\n");
        context.settings = LoadSettings(TestRoot() + "/texmf/guidara/guidara.INI");
        context.launcher = Recorder::Launcher();
        context.fetchy = std::string(PELLIX_SOURCE_DIR) + "/apps/guidara/tests/fake_fetchy.sh";
        context.window = 4242;
        context.enable_dialog = [](bool enable) { Recorder::dialog_states.push_back(enable); };
        context.show_failure = [](const std::string& text) { Recorder::boxes.push_back(text); };
        // The script runs as a child process and gets its log file, the folder it serves and the
        // address it answers for through the environment, so these must be set before a document
        // is opened.
        setenv("FAKE_FETCHY_LOG", (TestRoot() + "/fetchy.log").c_str(), 1);
        setenv("FAKE_SERVER_ROOT", (TestRoot() + "/server").c_str(), 1);
        setenv("FAKE_SERVER_PREFIX", testing::DocServer().c_str(), 1);
    }
    std::vector<std::vector<std::string>> FetchyRuns() { return ReadWordLog(TestRoot() + "/fetchy.log"); }

    OpenContext context;
};

// One reference and the exact launcher calls it must lead to. In the calls "@" stands for the
// documentation root and "%" for the program folder, since both are known only when the test runs.
struct Dispatch {
    const char* name;
    const char* installed;      // file written under the documentation tree
    const char* reference;
    const char* parameters;     // NULL: none given separately
    const char* reader;         // what the desktop associates with PDFs
    std::vector<std::string> calls;  // with "@" for the documentation root
    int opened;
};

void PrintTo(const Dispatch& c, std::ostream* out) { *out << c.name; }

class Dispatches : public OpenDocumentTest, public ::testing::WithParamInterface<Dispatch> {};

TEST_P(Dispatches, HandTheDocumentToItsReader) {
    const Dispatch& d = GetParam();
    WriteFile(DocRoot() + "/" + d.installed, kCompletePdf);
    // Makes "<viewer>" in the dvi template resolve; nothing is written for "missing-browser", so
    // its place stays empty.
    WriteFile(testing::BinRoot() + "/viewer", "");
    Recorder::reader = d.reader;
    std::string reference = d.reference;
    EXPECT_EQ(OpenDocument(context, reference, d.parameters), d.opened);
    // The caller's string must come back unchanged, although the path is split off and its
    // separators are converted on the way.
    EXPECT_EQ(reference, d.reference);
    std::vector<std::string> expected;
    for (std::string call : d.calls) {
        // Each search begins again at the front of the string, so the loop ends only because the
        // inserted root holds no "@" itself; the same goes for "%" below.
        for (std::size_t at; (at = call.find('@')) != std::string::npos;)
            call.replace(at, 1, DocRoot());
        for (std::size_t at; (at = call.find('%')) != std::string::npos;)
            call.replace(at, 1, testing::BinRoot());
        expected.push_back(call);
    }
    EXPECT_EQ(Recorder::calls, expected);
    EXPECT_TRUE(MessageSeen("Open document: " + std::string(d.reference)));
}

// The reader is looked up only for a PDF with parameters, so the row without them has no "find".
// Parameters given separately leave a "#" in the name alone. Acrobat is recognised in any case of
// letters and gets one parameter word: "page=3 zoom=50" is passed as "page=3". In "v1.2/README"
// the dot belongs to the folder, so the file has no type and nothing is called.
INSTANTIATE_TEST_SUITE_P(
    Readers, Dispatches,
    ::testing::Values(
        Dispatch{"ParametersAfterHash", "guide.pdf", "guide.pdf#page=3", nullptr, "",
                 {"find @/guide.pdf", "shell @/guide.pdf [page=3]"}, 1},
        Dispatch{"SeparateParametersKeepTheHash", "a#b.pdf", "a#b.pdf", "nameddest=intro", "",
                 {"find @/a#b.pdf", "shell @/a#b.pdf [nameddest=intro]"}, 1},
        Dispatch{"PdfWithoutParametersAsksNoReader", "guide.pdf", "guide.pdf", nullptr, "/opt/Acrobat/AcroRd32",
                 {"shell @/guide.pdf []"}, 1},
        Dispatch{"AcrobatTakesTheFirstParameterWord", "sub/guide.PDF", "sub\\guide.PDF#page=3 zoom=50", nullptr,
                 "/opt/Adobe/ACROREAD",
                 {"find @/sub/guide.PDF", "run \"/opt/Adobe/ACROREAD\" /A \"page=3\" \"@/sub/guide.PDF\""}, 1},
        Dispatch{"OtherReaderLeavesItToTheShell", "guide.pdf", "guide.pdf#page=3", nullptr, "/usr/bin/evince",
                 {"find @/guide.pdf", "shell @/guide.pdf [page=3]"}, 1},
        Dispatch{"TemplateWithParameters", "tex/x.dvi", "tex/x.dvi#12", nullptr, "", {"run %/viewer @/tex/x.dvi 12"}, 1},
        Dispatch{"TemplateWithoutParameters", "tex/x.dvi", "tex/x.dvi", nullptr, "", {"run %/viewer @/tex/x.dvi "}, 1},
        Dispatch{"MissingProgramLeavesItsPlaceEmpty", "web/page.html", "web/page.html", nullptr, "",
                 {"run  @/web/page.html"}, 1},
        Dispatch{"HelpFileAtKeyword", "win/old.hlp", "win/old.hlp#\\hbox", nullptr, "", {"help @/win/old.hlp [\\hbox]"}, 1},
        Dispatch{"ExtensionOfAFolderIsNone", "v1.2/README", "v1.2/README", nullptr, "", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenDocumentTest, FileWithoutExtensionIsRefusedBeforeAnySearch) {
    EXPECT_EQ(OpenDocument(context, "README#page=2"), 0);
    EXPECT_TRUE(MessageSeen("ERROR: undefined type of file: README#page=2"));
    // The word is spelled as the program's messages spell it; with another spelling this check
    // would pass whatever was logged.
    EXPECT_FALSE(MessageSeen("Openning"));
    EXPECT_FALSE(MessageSeen("Downloading"));
    EXPECT_TRUE(Recorder::calls.empty());
}

// A full path is used as it stands and not looked up below the documentation root.
TEST_F(OpenDocumentTest, AbsolutePathIsOpenedWhereItIs) {
    WriteFile(TestRoot() + "/elsewhere/notes.txt", "notes");
    EXPECT_EQ(OpenDocument(context, TestRoot() + "/elsewhere/notes.txt"), 1);
    EXPECT_EQ(Recorder::calls, std::vector<std::string>{"shell " + TestRoot() + "/elsewhere/notes.txt []"});
}

TEST_F(OpenDocumentTest, ReaderFailuresAreReported) {
    // The two files take different ways: ".dvi" has a template and fails with the run result 2,
    // while ".txt" has none and fails with the shell result 31.
    WriteFile(DocRoot() + "/x.dvi", "");
    WriteFile(DocRoot() + "/x.txt", "");
    Recorder::run_result = 2;
    Recorder::shell_result = 31;
    EXPECT_EQ(OpenDocument(context, "x.dvi"), 0);
    EXPECT_TRUE(MessageSeen("WARNING: execution failed with error code=2"));
    EXPECT_EQ(OpenDocument(context, "x.txt"), 0);
    // The ring keeps the first 100 characters of a message, prefix included.
    const std::string report = "Guidara: ERROR: undefined method to open document file: " + DocRoot() + "/x.txt";
    EXPECT_TRUE(MessageSeen(report.substr(0, LKD_MESSAGE_TEXT_LIMIT)));
    EXPECT_EQ(testing::MessageKind("Run: "), 2);
    // Each failure also tells the user, in a box, what went wrong.
    ASSERT_EQ(Recorder::boxes.size(), 2u);
    EXPECT_NE(Recorder::boxes[0].find("could not be started"), std::string::npos) << Recorder::boxes[0];
    EXPECT_NE(Recorder::boxes[1].find("no program on this computer that shows documents of type .txt"),
              std::string::npos)
        << Recorder::boxes[1];
}

TEST_F(OpenDocumentTest, MissingDocumentIsDownloadedThroughFetchyThenOpened) {
    WriteFile(TestRoot() + "/server/latex/new guide.pdf", kCompletePdf);
    EXPECT_EQ(OpenDocument(context, "latex/new guide.pdf#page=2"), 1);
    std::string local = DownloadRoot() + "/latex/new guide.pdf";
    ASSERT_EQ(FetchyRuns().size(), 1u);
    // The file name and its option form a single argument, space included. Only the address is
    // encoded, with "%20" for the space, and "#page=2" appears in neither: it goes to the reader.
    EXPECT_EQ(FetchyRuns()[0], (std::vector<std::string>{"-a", "-w4242", "-o" + local,
                                                          testing::DocServer() + "/latex/new%20guide.pdf"}));
    EXPECT_EQ(testing::ReadFile(local), kCompletePdf);
    // The dialog is disabled while the download runs and enabled again afterwards.
    EXPECT_EQ(Recorder::dialog_states, (std::vector<bool>{false, true}));
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"find " + local, "shell " + local + " [page=2]"}));
    EXPECT_TRUE(MessageSeen("Openning document file: " + local));
    EXPECT_TRUE(MessageSeen("INFO: Task comleted.... Closing handles..."));

    // The complete copy is used from now on without a second download.
    Recorder::calls.clear();
    EXPECT_EQ(OpenDocument(context, "latex/new guide.pdf"), 1);
    EXPECT_EQ(FetchyRuns().size(), 1u);
}

TEST_F(OpenDocumentTest, QuotesInNamesReachFetchyIntact) {
    // A '\' in a reference separates folders.
    WriteFile(TestRoot() + "/server/odd/a \"quoted\" name.pdf", kCompletePdf);
    EXPECT_EQ(OpenDocument(context, "odd\\a \"quoted\" name.pdf"), 1);
    ASSERT_EQ(FetchyRuns().size(), 1u);
    // The third argument is the output path. It passed through a quoted command line and must come
    // out with its quotes and spaces as they were.
    EXPECT_EQ(FetchyRuns()[0][2], "-o" + DownloadRoot() + "/odd/a \"quoted\" name.pdf");
}

TEST(UrlPath, EncodesWhatAUrlCannotHold) {
    // Slashes, dots and hyphens stay, so the folders of the path survive.
    EXPECT_EQ(UrlPath("latex/koma-script/scrguide-en.pdf"), "latex/koma-script/scrguide-en.pdf");
    EXPECT_EQ(UrlPath("a b/\"q\"%#?&+.pdf"), "a%20b/%22q%22%25%23%3F%26%2B.pdf");
    // Works byte by byte: the two UTF-8 bytes C3 A9 of the accented letter become "%C3%A9", while
    // "~" and "_" are left alone.
    EXPECT_EQ(UrlPath("caf\xC3\xA9~_.pdf"), "caf%C3%A9~_.pdf");
}

// Splitting the quoted word must give back exactly that word. The added "next" catches a word that
// runs on: in "C:\dir\" an undoubled last backslash would escape the closing quote and swallow
// what follows. The empty word must be quoted, or it would vanish.
TEST(QuoteWord, SurvivesTheSplitIntoWords) {
    for (std::string word : {"plain", "two words", "", "say \"hi\"", "C:\\dir\\", "a\\\"b", "\\\\server\\x y\\",
                             "tab\there", "end\\\\"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(pellix::platform::split_command_line(QuoteWord(word) + " next"),
                  (std::vector<std::string>{word, "next"}));
    }
}

// Combines what the server offers with what an earlier download left. In every row no complete
// copy results, whether the file is absent, cut short or no PDF at all.
struct FailedDownload {
    const char* name;
    const char* on_server;  // NULL: the server has no such file
    const char* local;      // NULL: no earlier local copy
};

void PrintTo(const FailedDownload& c, std::ostream* out) { *out << c.name; }

class FailedDownloads : public OpenDocumentTest, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(FailedDownloads, ShowTheBoxAndOpenNothing) {
    const FailedDownload& f = GetParam();
    if (f.on_server)
        WriteFile(TestRoot() + "/server/doc/missing.pdf", f.on_server);
    if (f.local)
        WriteFile(DownloadRoot() + "/doc/missing.pdf", f.local);
    EXPECT_EQ(OpenDocument(context, "doc/missing.pdf#page=1"), 0);
    // One attempt and no retry. For the row with an earlier broken copy it also shows that such a
    // copy does not count as present and is fetched again.
    EXPECT_EQ(FetchyRuns().size(), 1u);
    EXPECT_EQ(Recorder::boxes, std::vector<std::string>{"Can't download document file 'doc/missing.pdf#page=1'\nfrom "
                                                         "document server '" + testing::DocServer() +
                                                         "'\n\nIt is probably internet error. Try later."});
    EXPECT_TRUE(MessageSeen("ERROR: Not accessible the document: doc/missing.pdf#page=1"));
    // Not even a search for a reader is made, so a broken file does not reach one.
    EXPECT_TRUE(Recorder::calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, FailedDownloads,
    ::testing::Values(FailedDownload{"NotOnTheServer", nullptr, nullptr},
                      FailedDownload{"BrokenOff", "%PDF-1.4\n1 0 obj<<>>endobj\n", nullptr},
                      FailedDownload{"NotAPdf", "<html>Not found</html>", nullptr},
                      FailedDownload{"EarlierCopyBrokenOff", nullptr, "%PDF-1.4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// If the program does not start there is nothing to wait for: no waiting message appears and the
// dialog is not disabled, so it need not be enabled again. The user still gets one box.
TEST_F(OpenDocumentTest, FetchyThatCannotStartIsNotWaitedFor) {
    context.fetchy = TestRoot() + "/no/such/fetchy";
    EXPECT_EQ(OpenDocument(context, "doc/x.pdf"), 0);
    EXPECT_TRUE(MessageSeen("ERROR: Can't start the downloader: "));
    EXPECT_FALSE(MessageSeen("INFO: Waiting "));
    EXPECT_TRUE(Recorder::dialog_states.empty());
    EXPECT_EQ(Recorder::boxes.size(), 1u);
}

// Without VARTEX the download folder would be "/doc/" at the root of the
// file system: nothing is fetched.
TEST(OpenDocumentWithoutVartex, FetchesNothing) {
    testing::SetUpWorld();
    std::string ini = TestRoot() + "/texmf/TEXMF.INI";
    std::string text = testing::ReadFile(ini);
    // Cuts the whole line out of the file, from "VARTEX=" up to and including its newline; the
    // added 1 is for the newline.
    text.erase(text.find("VARTEX="), text.find('\n', text.find("VARTEX=")) - text.find("VARTEX=") + 1);
    WriteFile(ini, text);
    std::vector<std::string> boxes;
    // The lambda below captures nothing and can reach a static, but not a local, variable.
    static std::vector<std::string>* shown = &boxes;
    OpenContext context;
    context.launcher = Recorder::Launcher();
    context.fetchy = std::string(PELLIX_SOURCE_DIR) + "/apps/guidara/tests/fake_fetchy.sh";
    context.show_failure = [](const std::string& text) { shown->push_back(text); };
    setenv("FAKE_FETCHY_LOG", (TestRoot() + "/fetchy.log").c_str(), 1);
    EXPECT_EQ(OpenDocument(context, "doc/x.pdf"), 0);
    EXPECT_TRUE(MessageSeen("ERROR: No download folder: VARTEX is not set"));
    // The script would have written this log, so its absence shows that it was not run.
    EXPECT_FALSE(std::filesystem::exists(TestRoot() + "/fetchy.log"));
    EXPECT_EQ(boxes.size(), 1u);
}

// TeX Live's file database leaves out most documentation folders: a
// manual lying in one is opened where it lies, with no download folder
// needed.
TEST(OpenDocumentUnlisted, ManualTheFileDatabaseDoesNotListIsOpenedWhereItLies) {
    testing::SetUpWorld();
    std::string ini = TestRoot() + "/texmf/TEXMF.INI";
    std::string text = testing::ReadFile(ini);
    // With VARTEX gone a download is impossible, so the test can pass only if the manual is found
    // on disk.
    text.erase(text.find("VARTEX="), text.find('\n', text.find("VARTEX=")) - text.find("VARTEX=") + 1);
    text += "ls-R=$TEXMF\n";
    WriteFile(ini, text);
    // The database knows just listed.pdf. geometry.pdf is written below but not listed here, so a
    // lookup in the database alone would miss it.
    WriteFile(TestRoot() + "/texmf/ls-R", "% ls-R -- filename database.\n./doc/latex/listed:\nlisted.pdf\n");
    WriteFile(DocRoot() + "/latex/listed/listed.pdf", "%PDF-1.4\nstartxref\n");
    WriteFile(DocRoot() + "/latex/geometry/geometry.pdf", "%PDF-1.4\nstartxref\n");
    // This test has no fixture to reset Recorder, so calls or a failing shell result left by an
    // earlier test are cleared by hand.
    Recorder::calls.clear();
    Recorder::shell_result = 42;
    std::vector<std::string> boxes;
    static std::vector<std::string>* shown = &boxes;
    OpenContext context;
    context.launcher = Recorder::Launcher();
    context.show_failure = [](const std::string& text) { shown->push_back(text); };
    EXPECT_EQ(OpenDocument(context, "latex/geometry/geometry.pdf"), 1);
    EXPECT_EQ(Recorder::calls,
              std::vector<std::string>{"shell " + DocRoot() + "/latex/geometry/geometry.pdf []"});
    EXPECT_FALSE(MessageSeen("No download folder"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenDocumentTest, NameClimbingOutOfTheDownloadFolderIsNotFetched) {
    for (const char* name : {"../outside.pdf", "doc/../../outside.pdf", "doc\\..\\..\\outside.pdf", ".."}) {
        SCOPED_TRACE(name);
        // The server does offer the file, so the attempt fails because of the name and not for
        // want of a document.
        WriteFile(TestRoot() + "/server/" + name, kCompletePdf);
        EXPECT_EQ(OpenDocument(context, name), 0);
    }
    EXPECT_TRUE(FetchyRuns().empty());
    // Where "../outside.pdf" would have landed, one level above the download folder.
    // "doc/../../outside.pdf" leads to the same place: into doc, back out, then one further up.
    // The row with backslashes is the same path, since they separate folders too.
    EXPECT_FALSE(std::filesystem::exists(TestRoot() + "/var/outside.pdf"));
    EXPECT_TRUE(MessageSeen("ERROR: Document name leaves the download folder: doc/../../outside.pdf"));
    // Names that merely hold dots are fetched as usual.
    WriteFile(TestRoot() + "/server/doc/..a/b...pdf", kCompletePdf);
    EXPECT_EQ(OpenDocument(context, "doc/..a/b...pdf"), 1);
}

TEST_F(OpenDocumentTest, InstalledDocumentWinsOverTheDownloadFolder) {
    // The file has a header but no "startxref", so as a downloaded copy it would be fetched again.
    // An installed document is not held to that test and is opened as it is.
    WriteFile(DocRoot() + "/doc/x.pdf", "%PDF-1.4 cut");
    EXPECT_EQ(OpenDocument(context, "doc/x.pdf"), 1);
    EXPECT_TRUE(FetchyRuns().empty());
    EXPECT_EQ(Recorder::calls, std::vector<std::string>{"shell " + DocRoot() + "/doc/x.pdf []"});
}

}  // namespace
}  // namespace guidara
