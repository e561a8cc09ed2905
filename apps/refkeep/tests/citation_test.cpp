// A citation chosen in Refkeep reaches the caret of a running editor: the
// editor is started with its installed prolog on a source, Refkeep (its
// window, in this process) is given the editor's window with -w, alone or
// with its command service, and the chosen entry's citation ends up in the
// source's text.
#include <gtest/gtest.h>
#include <wx/listbox.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/control_ids.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/tests/wx_test_app.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

using pellix::platform::Process;
using pellix::platform::ProcessOptions;
using namespace pellix::testing;

// Run whole, each case starts without the instances and messages of the
// case before.
const bool kOwnWorlds = GiveEachCaseItsOwnWorld(LKDDetach);

struct Editor {
    const char* name;
    std::string program;
    const char* frame;  // the name its window is registered under
    std::string (*service)(LKDWindow window);
};

const Editor kEditors[] = {
    {"Marlet", std::string(PELLIX_BINARY_DIR) + "/apps/marlet/marlet", "Ombrel",
     [](LKDWindow) { return std::string("Pellix.DDE.Marlet"); }},
    {"Scrivla", std::string(PELLIX_BINARY_DIR) + "/shell/scrivla", "Scrivla-0",
     [](LKDWindow window) { return "Pellix.DDE.Scrivla-" + std::to_string(window); }},
};

// How -w names the editor: its window alone, or with its command service.
enum class Target { Window, Service };

class Citation : public ::testing::TestWithParam<std::tuple<Editor, Target>> {
protected:
    void SetUp() override
    {
        StartBibParser();
        SetRefkeepIniPath(std::string(PELLIX_SOURCE_DIR) + "/texmf/refkeep/refkeep.INI");
        root_ = std::getenv("PELLIX_TEST_ROOT");
        std::ofstream(root_ + "/refs.bib") << "@article{art, author={B}, title={T}, journal={J}, year=1999}\n";
    }
    void TearDown() override
    {
        if (frame_) frame_->Destroy();
        PumpEvents();
        FileTable.clear();
        StopBibParser();
    }

    // Opens refs.bib in a Refkeep window with -w`target` and cites its entry.
    void CiteFromRefkeep(const std::string& target)
    {
        frame_ = new RefkeepFrame("Refkeep");
        frame_->Show();
        EntryPanel* panel = frame_->Panel();
        ApplyCommand("-w" + target + " " + root_ + "/refs.bib", panel);
        PumpEvents();
        auto* list = static_cast<wxListBox*>(panel->FindWindow(kIdEntryList));
        list->SetSelection(list->FindString("art (refs)"));
        panel->Command(kIdEntryList);
        panel->Command(kIdCite);
    }

    std::string root_;
    RefkeepFrame* frame_ = nullptr;
};

TEST_P(Citation, ChosenInRefkeepArrivesAtTheEditorsCaret)
{
    const auto& [editor, target] = GetParam();
    // Not a TeX source, which Scrivla would typeset on opening first.
    const std::string source = root_ + "/paper.txt";
    std::ofstream(source) << "as shown in .\n";
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = root_;
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::string why;
    std::optional<Process> running = Start_Program_Until(
        {editor.program, source}, options,
        [&](pid_t pid) { return Registered_By(editor.frame, pid) && Posted("INFO: Opened " + source); }, &why);
    ASSERT_TRUE(running) << why;
    const LKDWindow window = FindFrame(editor.frame);
    const std::string service = editor.service(window);
    // The window answers on a service of its own.
    const std::string served = target == Target::Service ? service : "Pellix.Window." + std::to_string(window);
    ASSERT_TRUE(Wait_Until([&] { return Posted("INFO: DDE server started " + served); })) << Recent_Messages();

    CiteFromRefkeep(std::to_string(window) + (target == Target::Service ? "/" + service : ""));

    // The editor says so with the caret's line as its buffer now holds it.
    EXPECT_TRUE(Wait_Until([] {
        return Posted("INFO: Citation \\cite{art} inserted in line 1: \\cite{art}as shown in .");
    })) << Recent_Messages();
}

INSTANTIATE_TEST_SUITE_P(Editors, Citation,
                         ::testing::Combine(::testing::ValuesIn(kEditors),
                                            ::testing::Values(Target::Window, Target::Service)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Target::Window ? "ByWindow" : "ByService");
                         });

}  // namespace
