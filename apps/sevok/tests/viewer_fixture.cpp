/*
 * Starts the viewer once for the whole test program and closes it after the last test. A global
 * gtest environment does both; the message box handler it installs answers OK and stores each text
 * in a shared list, which TakeMessageBoxes hands over and empties.
 */
#include "apps/sevok/tests/viewer_fixture.h"

#include <wx/app.h>

#include "apps/sevok/inverse_search.h"
#include "apps/sevok/sevok_frame.h"
#include "apps/sevok/sevok_instance.h"
#include "apps/sevok/sevok_startup_ps.h"
#include "shell/app_close.h"
#include "shell/export_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/status_bar.h"

namespace sevok_test {

namespace {

std::vector<std::string> boxes;

int answer_box(const wxString& text, const wxString&, long) {
    boxes.push_back(text.utf8_string());
    return wxID_OK;
}

class ViewerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, so that pointers to the arguments stay valid after SetUp returns.
        static int argc = 1;
        static char name[] = "sevok_viewer_tests";
        static char* argv[] = {name, nullptr};
        pellix::testing::Prepare_Preview_World(name);
        sevok::Set_Current_Instance(sevok::Instance_Names(argc, argv));
        // Installed before the frame and the prolog start, so a box raised by them is answered too
        // instead of waiting for a click.
        MessageBox_SetShow(answer_box);
        Shell_InstallExportOps();
        auto* frame = new MyFrame(nullptr, wxID_ANY, "sevok", wxDefaultPosition, wxSize(1000, 700),
                                  wxDEFAULT_FRAME_STYLE);
        sevok::ArrangeFrame(frame);
        sevok::SetSourceSender(sevok::Send_Source_Place);
        frame->Show();
        ASSERT_EQ(Sevok_StartPS(""), 1) << "the installed prolog did not run";
        App_StartupFinished = true;
        CreateControlBars();
    }
    void TearDown() override { pellix::testing::Close_Main_Frame(); }
};

// Initialised before main, hence registered before the tests run; gtest owns and deletes the
// environment.
const auto* environment = ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

}  // namespace

std::vector<std::string> TakeMessageBoxes() {
    std::vector<std::string> taken;
    taken.swap(boxes);
    return taken;
}

std::string StatusField(int id) { return App_MainFrame->StatusBar()->GetStatusText(StatusFieldOfId(id)).utf8_string(); }

}  // namespace sevok_test
