/*
 * Builds the installation, mirror and user tree that the setup program's tests run against, and
 * gives them ways to start that program and look at the result. SetUp writes the index and the
 * settings file, points the environment at them, fills the mirror with files and matching
 * checksums, and only then opens the store. Tests then run setup once or keep it serving, and
 * compare the tree, the posted messages and the mirror's request list with what they expect.
 */
#include "setup_world.h"

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include "build_paths.h"

namespace setup_test {

// Loading the style without its configuration raises a package error, so the style is of use only
// when both files have arrived.
const char kStyle[] =
    "\\ProvidesPackage{pellixdl}\n\\InputIfFileExists{pellixdl.cfg}{}{\\PackageError{pellixdl}{no cfg}{}}\n";
const char kConfig[] = "\\newcommand\\pellixdltext{Fetched from the mirror.}\n";
const char kStylePath[] = "tex/latex/pellixdl/pellixdl.sty";
const char kConfigPath[] = "tex/latex/pellixdl/pellixdl.cfg";

namespace {

int answer_yes(const char*) { return 1; }

}  // namespace

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // program started next reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sha256_of(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits per byte keep the leading zero: 10 becomes "0a", and the 32 bytes give 64
        // characters.
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// A message that holds the text twice still counts once. Callers can take the count before and
// after a step to see whether it posted something new.
int posted_count(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), count = 0;
    for (int i = 0; i < n; ++i)
        count += std::string(texts[i]).find(text) != std::string::npos;
    return count;
}

bool posted(const std::string& text) { return posted_count(text) > 0; }

std::string recent_messages() {
    const char* texts[60];
    int n = LKDGetMessages(texts, 60);
    std::string all;
    // The store hands out the newest message first, so the loop runs backwards.
    for (int i = n - 1; i >= 0; --i)
        all += std::string(texts[i]) + "\n";
    return all;
}

std::map<fs::path, std::string> contents(const fs::path& folder) {
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[entry.path()] = entry.is_directory() ? "" : read_file(entry.path());
    return entries;
}

Answer dripping() { return fetchy_test::Slow(std::string(100000, '%'), 1, std::chrono::milliseconds(10)); }

RawRequest::RawRequest(const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = pellix::platform::runtime_path("setup", ".sock");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::string sent = line + "\n";
    // Counts as connected only if the whole line went out in one call. MSG_NOSIGNAL turns a closed
    // peer into a failed send instead of a signal that would end the test program.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sent.size());
}

RawRequest::~RawRequest() { close(fd_); }

std::string RawRequest::answer() {
    std::string text;
    char c;
    pollfd p{fd_, POLLIN, 0};
    // Reads single bytes so that it stops right behind "DONE"; the 60000 ms limit starts anew with
    // each byte.
    while (text.find("DONE\n") == std::string::npos && poll(&p, 1, 60000) == 1 && read(fd_, &c, 1) == 1)
        text += c;
    return text;
}

void SetupDownload::SetUp() {
    test_root_ = std::getenv("PELLIX_TEST_ROOT");
    const fs::path root = test_root_ / installation_folder();
    // The index lies two levels below the installation folder; SetupRefresh climbs two parents
    // from it to find that folder again.
    index_ = root / "Update/ls-R.net";
    home_tree_ = fs::path(std::getenv("HOME")) / "texmf";
    fs::create_directories(home_tree_);
    // Gives the empty tree its ls-R, the one entry expect_tree_untouched accepts.
    ASSERT_EQ(pellix::platform::run_command({"mktexlsr", home_tree_.string()}).exit_code, 0);
    write_file(index_, index_text());
    write_file(root / "TEXMF.INI",
               "[common]\nTEXMFHOME=$HOME/texmf\nTEXMF={$TEXMFHOME}\n"
               "[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\nProgram=" +
                   fs::path(SETUP_PROGRAM).parent_path().string() + "\n[Setup]\nMirror=" + mirror() + "\n" +
                   more_settings());
    // Must be set before LKDMsgInfo below opens the store.
    setenv("PELLIX_TEXMF_INI", (root / "TEXMF.INI").c_str(), 1);
    LKDSetDownloadConfirmer(answer_yes);
    serve(kStylePath, fetchy_test::Body(kStyle));
    serve(kConfigPath, fetchy_test::Body(kConfig));
    serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) + "  " +
                                          kConfigPath + "\n"));
    // The test uses the store as the program that needs the file does.
    ASSERT_NE(LKDMsgInfo(), nullptr);
}

void SetupDownload::expect_tree_untouched() {
    for (const auto& entry : fs::directory_iterator(home_tree_))
        EXPECT_EQ(entry.path().filename(), "ls-R") << entry.path();
    EXPECT_EQ(read_file(home_tree_ / "ls-R").find("pellixdl"), std::string::npos);
}

pellix::platform::RunResult SetupDownload::run_setup() {
    return pellix::platform::run_command({SETUP_PROGRAM, "-d", request()}, std::chrono::minutes(2));
}

std::optional<pellix::platform::Process> SetupDownload::start_server() {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    auto setup = pellix::platform::Process::start({SETUP_PROGRAM, "--serve"}, options);
    if (!setup)
        return std::nullopt;
    std::string line;
    char c;
    // Ends at the line end or when the output closes, so a program that dies early fails the
    // comparison below instead of hanging the test.
    while (read(setup->output_fd(), &c, 1) == 1 && c != '\n')
        line += c;
    EXPECT_EQ(line, "serving");
    return setup;
}

std::optional<pellix::platform::Process> SetupDownload::start_busy_server() {
    auto server = start_server();
    if (!server)
        return std::nullopt;
    // The slow answer has to be in place before the request goes out, or setup could fetch the
    // quick one.
    serve(kConfigPath, dripping());
    // Kept in a member because the destructor closes the socket, and the connection must outlast
    // this function.
    busy_request_.emplace("-w 0 -d " + request());
    EXPECT_TRUE(busy_request_->connected());
    wait_for_request(kConfigPath, *server);
    return server;
}

void SetupDownload::wait_for_request(const std::string& relative, pellix::platform::Process& program) {
    const std::string wanted = "/mirror/pellixdl/" + relative;
    auto asked = [&] {
        for (const std::string& path : server_.Requests())
            if (path == wanted)
                return true;
        return false;
    };
    // Returns without a failure when the program ends first, so the caller's own checks must
    // notice that.
    while (!asked() && program.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<fs::path> SetupDownload::staging_folders() {
    std::vector<fs::path> found;
    // Looks at the tree's top level only; rfind from position 0 matches just names that begin with
    // the prefix, such as ".pellix-setup-123-k1ll3d".
    for (const auto& entry : fs::directory_iterator(home_tree_))
        if (entry.path().filename().string().rfind(".pellix-setup-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

}  // namespace setup_test
