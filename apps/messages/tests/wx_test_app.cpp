/*
 * The first call brings up wxWidgets and names the application; later calls return at once.
 */
#include "apps/messages/tests/wx_test_app.h"

#include "apps/messages/config_store.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <wx/app.h>

namespace messages::testing_support {

void start_toolkit() {
    static bool started = false;
    if (started)
        return;
    started = true;
    pellix::testing::Start_Wx_Toolkit("message_window_tests");
    // wxTheApp exists only once the toolkit has started.
    wxTheApp->SetVendorName("Pellix");
    wxTheApp->SetAppName("Messages");
    install_config_store();
}

}  // namespace messages::testing_support
