// The download worker against a server on 127.0.0.1: whole files, the
// failures and their results, cancel, retry, the reply buffer and the
// notification of the parent window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "apps/fetchy/downloader.h"
#include "platform/process.h"
#include "local_http_server.h"
#include "recording_ui.h"
#include "test_folder.h"
#include "build_paths.h"

namespace fetchy_test {
namespace {

namespace fs = std::filesystem;
using fetchy::Downloader;
using fetchy::FetchyOptions;

// The size is also the seed, so a given size yields the same bytes in every run and a failure can
// be repeated. Two bodies of equal size are therefore identical, and a shorter one is not simply
// the start of a longer one.
std::string RandomBytes(std::size_t size) {
    std::mt19937 generator(size);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// A file that cannot be opened reads as an empty string, so a missing download shows up as a
// failed comparison with the expected content.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own folder, server, session and recording window. Run drives the worker on
// the test's thread, so its result, the files and the recorded calls can be checked as soon as it
// returns.
class DownloadTest : public testing::Test {
protected:
    void SetUp() override {
        session_ = fetchy::InternetSession::Open(nullptr);
        // The tests talk to 127.0.0.1 only, never through a proxy that the
        // environment may name.
        setenv("no_proxy", "127.0.0.1", 1);
        // A fatal failure in SetUp keeps the test body from running, so Run may dereference
        // session_ without a check.
        ASSERT_TRUE(session_);
    }

    // Everything but the address and the output file stays at its default; a test then changes
    // just the options it is about.
    FetchyOptions FileOptions(const std::string& url) {
        FetchyOptions options;
        options.url = url;
        options.output_file = target().string();
        return options;
    }

    // Calls DownloadThread directly instead of starting a thread, and copies the reply before the
    // downloader goes out of scope. Nothing is reset between two calls in one test: the boxes in
    // ui_ add up unless the test clears them.
    int Run(const FetchyOptions& options, fetchy::UpdateSettings settings = {},
            std::string setup_path = "") {
        Downloader downloader(options, *session_, ui_, cancel_, std::move(settings),
                              [setup_path] { return setup_path; });
        const int result = downloader.DownloadThread();
        reply_ = downloader.reply();
        return result;
    }

    fs::path target() const { return folder_ / "got.bin"; }

    // Every file left in the folder: a failed download must leave none.
    std::vector<std::string> Leftovers() const {
        // The order of a directory listing is unspecified, so a test that expects several names
        // sorts them first. Subfolders appear by name and are not entered.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TestFolder test_folder_{"fetchy-download"};
    // Initialised from test_folder_, so it has to be declared after it.
    const fs::path folder_ = test_folder_.path();
    LocalHttpServer server_;
    std::unique_ptr<fetchy::InternetSession> session_;
    RecordingUi ui_;
    std::atomic<bool> cancel_{false};
    std::string reply_;
};

TEST_F(DownloadTest, WholeFileArrivesWithProgressToTheEnd) {
    // This makes 307217 bytes, 17 more than 300 KB. The last progress text is expected to drop the
    // remainder and read 300 KB on both sides.
    const std::string body = RandomBytes(300 * 1024 + 17);
    server_.Serve("/pkg/file.bin", Body(body));
    FetchyOptions options = FileOptions(server_.Url("/pkg/file.bin"));
    options.expected_size = static_cast<long long>(body.size());

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_EQ(ReadFile(target()), body);
    // The exact list also shows that no temporary file stayed beside the finished one.
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"got.bin"});
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ui_.closes, 1);
    ASSERT_GE(ui_.positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ui_.positions.begin(), ui_.positions.end()));
    EXPECT_EQ(ui_.positions.back(), 100);
    EXPECT_EQ(ui_.texts.back(), "300 KB of 300 KB");
}

TEST_F(DownloadTest, UnknownSizeMovesTheBarByTheByteCount) {
    server_.Serve("/small", Unsized(std::string(3000, 'x')));
    FetchyOptions options = FileOptions(server_.Url("/small"));

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_EQ(fs::file_size(target()), 3000u);
    EXPECT_EQ(ui_.positions.front(), 100);  // 3000 bytes: past the bar's end
    // 3000 / 1024 is 2.9, which is cut to 2 and not rounded to 3. Without a size from the server
    // no "of" part follows.
    EXPECT_EQ(ui_.texts.front(), "2 KB");
}

TEST_F(DownloadTest, EmptyOutputNameDownloadsWithoutWriting) {
    server_.Serve("/f", Body("data"));
    FetchyOptions options = FileOptions(server_.Url("/f"));
    options.output_file.clear();

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_TRUE(Leftovers().empty());
}

// One way for a download to fail. With `refused` the address points at a closed port and `answer`
// is not served. `box_start` is only the beginning of the expected text, as the details after it
// are not compared.
struct FailureCase {
    const char* name;
    Answer answer;
    bool refused;
    const char* box_start;
};

// GoogleTest finds PrintTo by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct. It must stay in the namespace of the type it prints.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadFailureTest : public DownloadTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, FailsWithItsMessageAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    std::string url = server_.Url("/doc.pdf");
    if (c.refused)
        url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/doc.pdf";
    else
        server_.Serve("/doc.pdf", c.answer);
    // What a program killed while its box is open would leave behind.
    std::vector<std::string> left_while_box_open{"not looked at"};
    // The hook runs while the box is being shown, before the worker returns. The starting entry is
    // replaced only if a box appears, so the emptiness check below also fails when none did.
    ui_.on_box = [&] { left_while_box_open = Leftovers(); };

    EXPECT_EQ(Run(FileOptions(url)), fetchy::kResultFailed);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(left_while_box_open.empty());
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].caption, "Downloading Error");
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(ui_.boxes[0].text.rfind(c.box_start, 0), 0u) << ui_.boxes[0].text;
    EXPECT_NE(ui_.boxes[0].text.find(url), std::string::npos);
    EXPECT_EQ(ui_.closes, 1);
}

// The prefix tells the stages apart: the missing page, the closed port and the redirect fail at
// opening, while a body of 5000 bytes where 9000 are due fails at reading. The redirect to a local
// file has to be refused, not read.
INSTANTIATE_TEST_SUITE_P(
    Failures, DownloadFailureTest,
    testing::Values(FailureCase{"NotFound", Status(404, "<html>gone</html>"), false,
                                "InternetOpenUrl error ["},
                    FailureCase{"Refused", Body(""), true, "InternetOpenUrl error ["},
                    FailureCase{"TruncatedBody", Truncated(std::string(5000, 'a'), 9000), false,
                                "InternetReadFile errorr ["},
                    FailureCase{"RedirectToAFile", Redirect("file:///etc/passwd"), false,
                                "InternetOpenUrl error ["}),
    [](const auto& info) { return std::string(info.param.name); });

// The checksum of bytes in base64, as the digest fields carry it.
std::string Base64Digest(const EVP_MD* kind, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, kind, nullptr);
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a terminating null.
    // A SHA-256 digest of 32 bytes needs 4 * 11 + 1 = 45 bytes of room; the call returns 44, and
    // the resize cuts off the null.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    text.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest,
                                                         static_cast<int>(size))));
    return text;
}

// The answer is taken by value, so the header goes onto a copy and the caller's answer stays as it
// was.
Answer WithHeader(Answer answer, std::string header) {
    answer.headers.push_back(std::move(header));
    return answer;
}

// An answer of the server together with the size asked for and the verdict expected. The same cut
// body appears with and without a size or a checksum, which shows that only those can give the cut
// away.
struct WholenessCase {
    const char* name;
    Answer answer;
    long long size_given;  // -s, 0 for none
    bool accepted;
    const char* box_start;  // the box of a refused download
};

void PrintTo(const WholenessCase& c, std::ostream* out) {
    *out << c.name;
}

class WholenessTest : public DownloadTest, public testing::WithParamInterface<WholenessCase> {};

// A download whose size (given with -s) or checksum (given by the server)
// is known and differs is refused: the good file already there stays, the
// box says why and the result is 1. Without either, the body is taken as
// it came.
TEST_P(WholenessTest, AKnownSizeOrChecksumMustBeMet) {
    const WholenessCase& c = GetParam();
    // The temporary stream is closed at the end of this statement, so the older file is complete
    // on disk before the download starts.
    std::ofstream(target()) << "the good copy";
    server_.Serve("/doc.pdf", c.answer);
    FetchyOptions options = FileOptions(server_.Url("/doc.pdf"));
    options.expected_size = c.size_given;
    // A size of 0 stands for a run without -s, so the size is made binding only when the case
    // gives one.
    options.size_required = c.size_given > 0;

    const int result = Run(options);
    // Checked before the two outcomes part: accepted or refused, the folder holds the target and
    // no temporary file.
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"got.bin"});
    if (c.accepted) {
        EXPECT_EQ(result, fetchy::kResultSucceeded);
        EXPECT_EQ(ReadFile(target()), c.answer.body);
        EXPECT_TRUE(ui_.boxes.empty());
        return;
    }
    EXPECT_EQ(result, fetchy::kResultFailed);
    EXPECT_EQ(ReadFile(target()), "the good copy");
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text.rfind(c.box_start, 0), 0u) << ui_.boxes[0].text;
}

// kCut is built from kWhole. Objects of one source file are initialised in the order of their
// definitions, so kWhole has to come first.
const std::string kWhole = RandomBytes(10240);
const std::string kCut = kWhole.substr(0, 5000);

// A cut body without a length passes when nothing contradicts it, and fails once a size of 10240
// or the checksum of the whole is known. A given size also acts as an upper limit: 10240 bytes
// against 5000 are refused as too large. DigestOfOtherBytes names an unknown algorithm first,
// which must be passed over and not end the check. The headers differ in form: Repr-Digest wraps
// the base64 text in colons, Digest and Content-MD5 do not.
INSTANTIATE_TEST_SUITE_P(
    Downloads, WholenessTest,
    testing::Values(
        WholenessCase{"CutWithoutLengthOrSize", Unsized(kCut), 0, true, ""},
        WholenessCase{"CutWithoutLengthButWithSize", Unsized(kCut), 10240, false,
                      "Damaged download [received 5000 bytes, not the 10240 of -s]"},
        WholenessCase{"WholeWithSize", Unsized(kWhole), 10240, true, ""},
        WholenessCase{"LongerThanTheSize", Body(kWhole), 5000, false,
                      "Damaged download [larger than its size limit of 5000 bytes]"},
        WholenessCase{"WithoutEndBeyondTheSize", Unsized(std::string(1 << 20, 'x')), 10240, false,
                      "Damaged download [larger than its size limit of 10240 bytes]"},
        WholenessCase{"ReprDigestMet",
                      WithHeader(Body(kWhole), "Repr-Digest: sha-512=:" + Base64Digest(EVP_sha512(), kWhole) + ":"),
                      0, true, ""},
        WholenessCase{"ReprDigestOfTheWholeButCut",
                      WithHeader(Unsized(kCut), "Repr-Digest: sha-256=:" + Base64Digest(EVP_sha256(), kWhole) + ":"),
                      0, false, "Damaged download [the sha-256 checksum of the received bytes is not the server's]"},
        WholenessCase{"DigestMet", WithHeader(Body(kWhole), "Digest: SHA-256=" + Base64Digest(EVP_sha256(), kWhole)), 0,
                      true, ""},
        WholenessCase{"DigestOfOtherBytes",
                      WithHeader(Body(kWhole), "Digest: unknown=abc, SHA-256=" + Base64Digest(EVP_sha256(), kCut)), 0,
                      false, "Damaged download [the sha-256"},
        WholenessCase{"ContentMd5OfOtherBytes",
                      WithHeader(Body(kWhole), "Content-MD5: " + Base64Digest(EVP_md5(), kCut)), 0, false,
                      "Damaged download [the md5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without -s a download still stops at the size limit, and at the time
// limit, whatever the server sends: the older file stays.
TEST_F(DownloadTest, ABodyWithoutEndStopsAtTheLimits) {
    std::ofstream(target()) << "the good copy";
    server_.Serve("/big", Unsized(std::string(1 << 20, 'x')));
    // One byte every 10 ms makes 1000 s for the whole body, so the limit of 200 ms set below is
    // what ends this transfer.
    server_.Serve("/drip", Slow(std::string(100000, 'x'), 1, std::chrono::milliseconds(10)));
    FetchyOptions big = FileOptions(server_.Url("/big"));
    big.size_limit = 4096;
    EXPECT_EQ(Run(big), fetchy::kResultFailed);
    FetchyOptions drip = FileOptions(server_.Url("/drip"));
    drip.time_limit = std::chrono::milliseconds(200);
    EXPECT_EQ(Run(drip), fetchy::kResultFailed);

    EXPECT_EQ(ReadFile(target()), "the good copy");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"got.bin"});
    // Both runs record into the same ui_: the first box belongs to the size limit, the second to
    // the time limit.
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[0].text.rfind("Damaged download [larger than its size limit of 4096 bytes]", 0), 0u)
        << ui_.boxes[0].text;
    EXPECT_NE(ui_.boxes[1].text.find("timed out"), std::string::npos) << ui_.boxes[1].text;
}

// -o naming a symbolic link: the file it leads to gets the download, and
// the link stays a link.
TEST_F(DownloadTest, OutputThroughASymbolicLinkKeepsTheLink) {
    server_.Serve("/f", Body("new text"));
    fs::create_directories(folder_ / "real");
    std::ofstream(folder_ / "real" / "doc.pdf") << "old text";
    // The link's target is relative and resolves against the folder that holds the link, not
    // against the working directory.
    fs::create_symlink("real/doc.pdf", target());

    EXPECT_EQ(Run(FileOptions(server_.Url("/f"))), fetchy::kResultSucceeded);
    // Renaming a finished download onto the link itself would replace it with a plain file; the
    // content has to land at the place it leads to.
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_EQ(ReadFile(folder_ / "real" / "doc.pdf"), "new text");
    std::vector<std::string> left = Leftovers();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"got.bin", "real"}));
}

// What a download killed with SIGKILL left beside its target goes at the
// next download into that folder; a live download's file stays.
TEST_F(DownloadTest, TemporariesOfKilledDownloadsGoAtTheNextDownload) {
    // The child kills itself at once, so it runs neither the rest of the test nor any exit
    // handlers. All that is wanted from it is the process id of a dead process.
    const pid_t child = fork();
    if (child == 0)
        raise(SIGKILL);
    // Until it is waited for, the killed child remains a zombie whose process id still exists, and
    // the file named after it would seem to belong to a running download.
    waitpid(child, nullptr, 0);
    const std::string stale = "older.pdf.fetchy-" + std::to_string(child) + "-a1b2c3";
    // The process id in the name decides: the test's own process is alive, so this file must stay.
    // Neither name begins with got.bin, so the clean-up has to cover the folder and not just the
    // current target.
    const std::string live = "other.pdf.fetchy-" + std::to_string(getpid()) + "-a1b2c3";
    std::ofstream(folder_ / stale) << "half";
    std::ofstream(folder_ / live) << "half";
    server_.Serve("/f", Body("data"));

    EXPECT_EQ(Run(FileOptions(server_.Url("/f"))), fetchy::kResultSucceeded);
    std::vector<std::string> left = Leftovers();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"got.bin", live}));
}

TEST_F(DownloadTest, FailedDownloadKeepsAnOlderFileOfTheName) {
    std::ofstream(target()) << "the copy from last week";
    // The transfer breaks off after 4000 of 8000 bytes, when data has already arrived. Writing
    // straight into the target would have destroyed the older copy by then.
    server_.Serve("/x", Truncated(std::string(4000, 'b'), 8000));

    EXPECT_EQ(Run(FileOptions(server_.Url("/x"))), fetchy::kResultFailed);
    EXPECT_EQ(ReadFile(target()), "the copy from last week");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"got.bin"});
}

TEST_F(DownloadTest, RedirectWithinTheSchemeIsFollowed) {
    // Counterpart of the RedirectToAFile case: here both addresses are http, and the second one's
    // body is stored under the name given for the first.
    server_.Serve("/old", Redirect(server_.Url("/new")));
    server_.Serve("/new", Body("moved here"));

    EXPECT_EQ(Run(FileOptions(server_.Url("/old"))), fetchy::kResultSucceeded);
    EXPECT_EQ(ReadFile(target()), "moved here");
}

TEST_F(DownloadTest, OutputInAMissingFolderIsAFailure) {
    server_.Serve("/f", Body("data"));
    FetchyOptions options = FileOptions(server_.Url("/f"));
    options.output_file = (folder_ / "no-such-folder" / "f").string();

    EXPECT_EQ(Run(options), fetchy::kResultFailed);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text.rfind("Can't create the file:\n", 0), 0u);
    // No request may have reached the server: the output file is created before the transfer, so a
    // bad folder is found without downloading anything.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(DownloadTest, CancelStopsTheTransferAndLeavesNoFile) {
    // The whole body takes the server at least 20 s to send.
    server_.Serve("/slow", Slow(std::string(1024 * 1024, 's'), 1024, std::chrono::milliseconds(20)));
    // Cancelling from the progress call guarantees that the transfer is already under way when the
    // flag is set.
    ui_.on_progress = [this] { cancel_ = true; };
    const auto started = std::chrono::steady_clock::now();

    EXPECT_EQ(Run(FileOptions(server_.Url("/slow"))), fetchy::kResultNotDone);
    // 1024 pieces at 20 ms each take about 20.5 s, so ending within 15 s shows that the worker did
    // not wait for the rest of the body.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ui_.closes, 0);  // the window is already closing
}

TEST_F(DownloadTest, RetryGoesOnceToTheNetTwin) {
    server_.Serve("/mirror.net/file", Body("from the twin"));
    FetchyOptions options = FileOptions(server_.Url("/mirror.com/file"));
    options.retry_on_failure = true;

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_EQ(ReadFile(target()), "from the twin");
    EXPECT_EQ(server_.Requests(),
              (std::vector<std::string>{"/mirror.com/file", "/mirror.net/file"}));
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(DownloadTest, RetryWhoseTwinFailsTooShowsOneBox) {
    // Only the first ".com" is replaced: /a.com.b.com becomes /a.net.b.com. Neither is served, so
    // both attempts fail, and the user must still see a single box.
    FetchyOptions options = FileOptions(server_.Url("/a.com.b.com"));
    options.retry_on_failure = true;

    EXPECT_EQ(Run(options), fetchy::kResultFailed);
    EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/a.com.b.com", "/a.net.b.com"}));
    EXPECT_EQ(ui_.boxes.size(), 1u);
    EXPECT_TRUE(Leftovers().empty());
}

// With the retry option the first failure shows no box, and without ".com" in the address there is
// no second attempt that could show one. NotifyTest depends on this silence for its failing
// downloads.
TEST_F(DownloadTest, RetryWithoutComTriesOnceAndStaysSilent) {
    FetchyOptions options = FileOptions(server_.Url("/plain/file"));
    options.retry_on_failure = true;

    EXPECT_EQ(Run(options), fetchy::kResultFailed);
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ui_.closes, 1);
}

TEST_F(DownloadTest, RetryStartsTheFileAfresh) {
    // The first attempt delivers 6000 bytes before it fails, the twin only five. Appending to the
    // first attempt's data, or overwriting it without cutting it off, would leave some of the 'o'
    // bytes in the file.
    server_.Serve("/f.com", Truncated(std::string(6000, 'o'), 10000));
    server_.Serve("/f.net", Body("fresh"));
    FetchyOptions options = FileOptions(server_.Url("/f.com"));
    options.retry_on_failure = true;

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_EQ(ReadFile(target()), "fresh");
}

TEST_F(DownloadTest, UpdateModeKeepsTheFirst4096BytesOfTheReply) {
    const std::string reply = RandomBytes(10000);
    server_.Serve("/xref", Body(reply));
    // FileOptions names an output file as well, so the empty folder checked below shows that
    // update mode does not use it.
    FetchyOptions options = FileOptions(server_.Url("/xref"));
    options.update_mode = true;

    EXPECT_EQ(Run(options), fetchy::kResultSucceeded);
    EXPECT_EQ(reply_, reply.substr(0, 4096));
    EXPECT_TRUE(Leftovers().empty());  // the reply never goes to a file
    ASSERT_EQ(ui_.boxes.size(), 1u);   // random bytes are no cross-reference reply
    EXPECT_EQ(ui_.boxes[0].caption, "Incorrect XRef Responce:");
}

TEST_F(DownloadTest, AcceptedUpdateStartsTheSetupProgramFoundInItsUpdateMode) {
    const fs::path installation = folder_ / "installation";
    fs::create_directories(installation / "Update");
    // The installed package and the index both stand at revision 3, so no package is outdated
    // locally. What is newer is the revision 4 in the server's reply.
    std::ofstream(installation / "SETUP.INI") << "[Installed]\nbase.qvz=1.0,3\n";
    std::ofstream(installation / "Update" / "ls-R.net") << "%revision=3\n:base:1.0:p:3:\n";
    // The list appears whole, by a rename.
    std::ofstream(installation / "setup") << "#!/bin/sh\necho \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
    // LaunchSetup refuses a program with a folder in its path that is not executable, so the
    // script needs the execute permission.
    fs::permissions(installation / "setup", fs::perms::owner_all);
    server_.Serve("/xref", Body("<pellix><xref><revision>4</revision></xref></pellix>"));
    FetchyOptions options = FileOptions(server_.Url("/xref"));
    options.update_mode = true;
    ui_.answer_yes = true;

    EXPECT_EQ(Run(options, fetchy::LoadUpdateSettings(installation.string()),
                  (installation / "setup").string()),
              fetchy::kResultSucceeded);
    EXPECT_EQ(ui_.questions.size(), 1u);
    const fs::path arguments = installation / "setup.args";
    // The setup program is started detached and not waited for, so Run may return before the
    // script has written anything. The test polls for the file; if it never comes, ReadFile gives
    // an empty string and the comparison fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(arguments) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The script writes out all of its arguments, so this also shows that -update was the only one
    // and that the quoted path was taken as the program.
    EXPECT_EQ(ReadFile(arguments), "-update\n");
}

// An HTTPS server with a certificate of its own making, which no
// authority vouches for.
class UntrustedTlsServer {
public:
    explicit UntrustedTlsServer(const fs::path& folder) {
        fs::create_directories(folder / "site");
        std::ofstream(folder / "site" / "file.bin") << "secret";
        const auto made = pellix::platform::run_command(
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
             (folder / "key.pem").string(), "-out", (folder / "cert.pem").string()});
        if (made.exit_code != 0)
            return;
        pellix::platform::ProcessOptions options;
        options.capture_output = true;
        process_ = pellix::platform::Process::start(
            {"/usr/bin/python3", std::string(PELLIX_SOURCE_DIR) + "/apps/fetchy/tests/tls_server.py",
             (folder / "cert.pem").string(), (folder / "key.pem").string(),
             (folder / "site").string()},
            options);
        std::string line;
        char c;
        // Reads the server's first line of output, its port number, byte by byte. This blocks
        // until the line is there, so the server has announced its port before any test uses it.
        // If the output ends early, atoi finds no number and running() stays false.
        while (process_ && read(process_->output_fd(), &c, 1) == 1 && c != '\n')
            line += c;
        port_ = std::atoi(line.c_str());
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool running() const { return port_ > 0; }

private:
    std::optional<pellix::platform::Process> process_;
    int port_ = 0;
};

TEST_F(DownloadTest, UntrustedCertificateIsRefusedAlsoAfterARedirect) {
    UntrustedTlsServer tls(folder_ / "tls");
    ASSERT_TRUE(tls.running());
    // The second address starts as plain http and leads to the TLS server, so the certificate has
    // to be checked on the redirected connection too.
    server_.Serve("/moved", Redirect(tls.Url("/file.bin")));

    for (const std::string& url : {tls.Url("/file.bin"), server_.Url("/moved")}) {
        // The boxes of the previous pass would otherwise count towards the single box expected
        // here.
        ui_.boxes.clear();
        EXPECT_EQ(Run(FileOptions(url)), fetchy::kResultFailed) << url;
        ASSERT_EQ(ui_.boxes.size(), 1u);
        // Looking for "certificate" tells a refusal for lack of trust from other failures, such as
        // a server that does not answer.
        EXPECT_NE(ui_.boxes[0].text.find("certificate"), std::string::npos) << ui_.boxes[0].text;
        // The target is tested by name, as the folder also holds the TLS server's own files and is
        // never empty here.
        EXPECT_FALSE(fs::exists(target()));
    }
}

// What the parent window should get for one combination of download and options. `result` is the
// worker's return value, and `posts` counts attempts to send, including one that fails.
struct NotifyCase {
    const char* name;
    bool download_succeeds;
    bool notify_always;
    std::uint32_t parent;
    bool post_succeeds;
    int result;
    int posts;
    const char* box;  // nullptr: none
};

void PrintTo(const NotifyCase& c, std::ostream* out) {
    *out << c.name;
}

class NotifyTest : public DownloadTest, public testing::WithParamInterface<NotifyCase> {};

TEST_P(NotifyTest, TellsTheParentAsAsked) {
    const NotifyCase& c = GetParam();
    server_.Serve("/ok", Body("fine"));
    // "/missing" is never served, so the request for it fails. It has no ".com" either, so the
    // retry option below leads to no second request.
    FetchyOptions options = FileOptions(server_.Url(c.download_succeeds ? "/ok" : "/missing"));
    options.notify_id = 4711;
    options.notify_always = c.notify_always;
    options.parent_window = c.parent;
    options.retry_on_failure = true;  // keeps the download's own failure box out
    // The only window that counts as live in these cases; any other handle stands for a parent
    // that has gone.
    ui_.live_parent = 0x1234;
    ui_.post_succeeds = c.post_succeeds;

    EXPECT_EQ(Run(options), c.result);
    EXPECT_EQ(static_cast<int>(ui_.posts.size()), c.posts);
    if (c.posts) {
        EXPECT_EQ(ui_.posts[0], (std::pair<std::uint32_t, int>{0x1234, 4711}));
    }
    if (c.box) {
        ASSERT_EQ(ui_.boxes.size(), 1u);
        EXPECT_EQ(ui_.boxes[0].text, c.box);
    } else {
        EXPECT_TRUE(ui_.boxes.empty());
    }
    // The file follows the download and not the result: FailureWithAlways returns 0 because the
    // parent was told, yet no file exists.
    EXPECT_EQ(fs::exists(target()), c.download_succeeds);
}

// A failed download is passed on only with notify_always, and then the result is 0 in place of 1.
// A dead parent or a failed post brings up a box but leaves the result of the good download at 0.
// Handle 0 means that there is no parent, so there is neither a post nor a box.
INSTANTIATE_TEST_SUITE_P(
    Parents, NotifyTest,
    testing::Values(NotifyCase{"Success", true, false, 0x1234, true, 0, 1, nullptr},
                    NotifyCase{"FailureWithoutAlways", false, false, 0x1234, true, 1, 0, nullptr},
                    NotifyCase{"FailureWithAlways", false, true, 0x1234, true, 0, 1, nullptr},
                    NotifyCase{"DeadParent", true, false, 0x9999, true, 0, 0,
                               "There is no valid Parent Window"},
                    NotifyCase{"NoParent", true, false, 0, true, 0, 0, nullptr},
                    NotifyCase{"PostFails", true, false, 0x1234, false, 0, 1,
                               "Can't post message to Parent Window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fetchy_test
