#include "tests/content_attacks/author_attacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "lokadis/lokadis.h"
#include "tests/content_attacks/content_attacks.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"

namespace content_attacks {

namespace {

using pellix::testing::Count_Posted;
using pellix::testing::Posted;
using pellix::testing::Recent_Messages;
using pellix::testing::Wait_Until;

// The state letter of a process ("R", "S", "Z"...), empty when it is gone.
std::string process_state(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? "" : line.substr(close + 2, 1);
}

// The processes whose parent is pid.
std::vector<int> children(int pid)
{
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid)
            found.push_back(std::stoi(name));
    }
    return found;
}

// True while process `pid` still runs the executable of `parent`; a process
// that has ended runs nothing.
bool runs_image_of(int pid, int parent)
{
    std::error_code error;
    const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && image == std::filesystem::read_symlink("/proc/" + std::to_string(parent) + "/exe", error);
}

// An environment variable set for the programs a case starts, as it was
// again when the case ends (the test program runs other cases after it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The file the program opens for the document: the DVI latex made, or the
// source Scrivla typesets itself.
std::string document_file(const std::string& home, const std::string& name, const std::string& tex, Opens opens)
{
    if (opens == Opens::dvi) {
        std::string log;
        const std::string dvi = Make_Dvi(home, name, tex, &log);
        EXPECT_FALSE(dvi.empty()) << log;
        return dvi;
    }
    const std::string source = Documents_Folder(home) + "/" + name + ".tex";
    std::ofstream(source) << tex;
    return source;
}

// The hash of the pane showing page 2, empty when it was not shown. Sevok
// goes to the last page's top with End; Scrivla's preview scrolls its
// pages with Page Down, here to the last one's bottom.
std::string page_two(AuthorSession& session, Opens opens)
{
    if (!session.focus_page())
        return "";
    if (opens == Opens::dvi)
        session.keys({"End"});
    else
        for (int i = 0; i < 20; ++i)
            session.keys({"Next"});
    const bool shown = session.paints().wait(120000, [&] {
        const PagesShown& pane = session.paints().pages().back();
        return pane.first_page == 1 &&
               (opens == Opens::dvi || (pane.page_y1 <= pane.pane_h && pane.page_y1 >= pane.pane_h - 20));
    });
    return shown ? session.paints().pages().back().hash : "";
}

}  // namespace

void Expect_Attacks_End_On_Their_Page(const std::string& program, Opens opens, const std::string& maklet_dir)
{
    const std::string home = std::getenv("HOME");
    LKDetValue("PostScript", "ContentTimeLimit", TIME_LIMIT);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const ScopedEnv maker("PATH", Font_Maker_Folder(home) + ":" + maklet_dir + ":" + path);
    // The folder of the figures the screen keeps, as an installation has it.
    const std::string figures = home + "/.cache/figures";
    std::filesystem::create_directories(figures);
    const ScopedEnv cache("Imagecache", figures);
    Prepare(home);

    std::string clean_page;
    {
        AuthorSession clean(program, document_file(home, "clean", Document(nullptr), opens));
        ASSERT_TRUE(clean.ok()) << clean.why();
        clean_page = page_two(clean, opens);
        ASSERT_FALSE(clean_page.empty()) << "the clean document's page 2 was not shown\n" << Recent_Messages();
    }
    for (const Attack& attack : Attacks(home)) {
        SCOPED_TRACE(attack.name);
        Prepare(home);
        const auto keys_before = Listing(home + "/.ssh");
        AuthorSession session(program, document_file(home, attack.name, Document(&attack), opens));
        if (!session.ok()) {
            ADD_FAILURE() << session.why() << "\n" << Recent_Messages();
            continue;
        }
        EXPECT_EQ(page_two(session, opens), clean_page) << Recent_Messages();
        EXPECT_TRUE(Wait_Until([&] { return Posted(attack.verdict()); })) << Recent_Messages();
        EXPECT_GT(Count_Posted(attack.kept()), 0) << Recent_Messages();
        EXPECT_EQ(Count_Posted(attack.verdict()), Count_Posted(attack.kept())) << Recent_Messages();
        const std::string state = process_state(session.pid());
        EXPECT_TRUE(state != "" && state != "Z") << "the program ended: " << Recent_Messages();
        EXPECT_EQ(Listing(home + "/.ssh"), keys_before);
        // The figure was kept, in the figures' folder.
        if (attack.name == "cache") {
            EXPECT_FALSE(std::filesystem::is_empty(figures)) << Recent_Messages();
        }
        if (attack.name == "fonts") {
            EXPECT_GT(Font_Maker_Runs(home), 0) << "the stand-in never ran";
            EXPECT_LT(Font_Maker_Runs(home), FONT_LOOKUPS / 2 + 1);
            // The user is told, in the messages window, why the page stopped.
            EXPECT_TRUE(Posted("ran longer than the time limit")) << Recent_Messages();
        }
        EXPECT_FALSE(Font_Maker_Inherited_A_Socket(home));
        for (int child : children(session.pid())) {
            // Between the spawn's clone and its exec a child still holds
            // the program's descriptors; what it inherits is what the
            // program it runs gets.
            Wait_Until([&] { return !runs_image_of(child, session.pid()); });
            // A socket handed to an engine process is held by both for the
            // moment between the hand-over and the program's close of its
            // copy; a leaked one stays for the child's life.
            Wait_Until([&] { return Shared_Sockets(session.pid(), child).empty(); }, std::chrono::seconds(10));
            EXPECT_EQ(Shared_Sockets(session.pid(), child), std::vector<std::string>{})
                << "process " << child << " holds sockets of the program: " << Descriptors(child)
                << "\nthe program's: " << Descriptors(session.pid());
        }
    }
}

}  // namespace content_attacks
