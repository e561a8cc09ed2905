// The system clipboard of the wx programs: text copied from a buffer is
// what the clipboard then holds, text and images put on it by wx are
// what the editor sees and pastes.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/init.h>

#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"
#include "editor/tests/psedit_fixture.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

class WxApplication : public ::testing::Environment {
public:
    void SetUp() override { pellix::testing::Start_Wx_Toolkit("clipboard_gui_tests"); }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const wx_application = ::testing::AddGlobalTestEnvironment(new WxApplication);

class SystemClipboard : public PSEditTest {
protected:
    void SetUp() override {
        PSEditTest::SetUp();
        Clipboard_SetAccess(Clipboard_WxAccess());
    }
    static void Put(wxDataObject* data) {
        ASSERT_TRUE(wxTheClipboard->Open());
        ASSERT_TRUE(wxTheClipboard->SetData(data));
        wxTheClipboard->Close();
    }
    static wxString Held() {
        wxTextDataObject data;
        if (!wxTheClipboard->Open()) return "<locked>";
        bool got = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return got ? data.GetText() : wxString("<none>");
    }
};

TEST_F(SystemClipboard, CopiedTextIsOnTheClipboard) {
    ASSERT_EQ(Run("(*c*) loadbuffer pop 0 0 (caf\\303\\251 \\342\\202\\254\\nsecond) insert pop pop "
                  "clipboardmappings 256 2 put pop 0 1 1 3 copytoclipboard"),
              0);
    EXPECT_EQ(Held(), wxString::FromUTF8("af\xC3\xA9 \xE2\x82\xAC\r\nsec"));
    EXPECT_EQ(Eval("clipboardstatus"), "/T");
}

TEST_F(SystemClipboard, ClipboardTextIsPasted) {
    Put(new wxTextDataObject(wxString::FromUTF8("x\xC3\xA9\r\n\xE2\x82\xAC!")));
    EXPECT_EQ(Eval("(*p*) loadbuffer pop 0 0 insertclipboard 0 line 1 line"), "1 2 (x\xE9) (?!)");
    // In UTF-8 the characters arrive whole.
    EXPECT_EQ(Eval("clipboardmappings exch 256 2 put pop 2 0 insertclipboard 2 line 3 line"),
              "3 4 (x\xC3\xA9) (\xE2\x82\xAC!)");
}

TEST_F(SystemClipboard, AnImageIsReportedFirst) {
    Put(new wxBitmapDataObject(wxBitmap(4, 4)));
    EXPECT_EQ(Eval("clipboardstatus"), "/I");
    // With no text on it a paste inserts nothing.
    EXPECT_EQ(Eval("(*p*) loadbuffer pop 0 0 insertclipboard bufferlength"), "0 0 0");
}

}  // namespace
