// PLXButton::Draw_Page: a drawing script rendered into a button's face
// through the display driver the preview's pages are drawn with.
#include <memory>

#include <wx/graphics.h>

#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/gstate.h"
#include "graphics/show.h"
#include "lokadis/lokadis.h"
#include "shell/gui/button_script.h"
#include "shell/gui/plx_button.h"
#include "shell/shell_post.h"

namespace {

// The zoom pages are begun with: device units (1/1000 inch) to the
// preview's 144 dpi.
constexpr float BUTTON_ZOOM = 1000.0f / 144;

void report(const char* text) { Shell_Post("ERROR: PLXButton::Draw_Page - ", text, LKD_KIND_PLAIN); }

}  // namespace

int PLXButton::Draw_Page(wxDC* dc, int x0, int y0, int x1, int y1, const char* script, const wxColour& background,
                         const ButtonFontTable& fonts) {
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc->SetTextBackground(background);
    if (mnemonic_) {
        dc->SetFont(corner_font_);
        dc->SetTextForeground(wxColour(0, 0, 255));
        const wxString letter(wxUniChar(mnemonic_ >= 'a' && mnemonic_ <= 'z' ? mnemonic_ - 'a' + 'A' : mnemonic_));
        const wxSize extent = dc->GetTextExtent(letter);
        dc->DrawText(letter, x1 - extent.x, y1 - extent.y * 9 / 10);
    }
    dc->SetTextForeground(*wxBLACK);
    dc->SetFont(GetFont());
    if (PS_GState.driver) {
        report("unsharable graphical resource busy");
        return 0;
    }
    wxGraphicsContext* gc = dc->GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    const wxSize size = dc->GetSize();
    std::unique_ptr<pellix::gdi::DeviceContext> context =
        cr ? pellix::gdi::DeviceContext::attach(cr, size.x, size.y) : nullptr;
    if (!context) {
        report("the face gives no drawing surface");
        return 0;
    }
    DeviceDriver* driver = Driver_SelectDisplay(context.get());
    if (!driver) {
        report("no display device");
        return 0;
    }
    // The script sets fonts, colours and matrices of its own: the
    // program's graphics state is kept from them.
    const bool saved = PS_gsave() != 0;
    const ShowState show = PS_Show;
    const int width = x1 - x0, height = y1 - y0;
    // Half a pixel more keeps the page's extent from rounding below the
    // face's width on its way through points.
    Win32_SetPage(Win32Page{(width + 0.5f) * 72 / 1000, (height + 0.5f) * 72 / 1000, width, height});
    PS_GState.driver = driver;
    int origin[2] = {x0, y0};
    driver->BeginPage(0, BUTTON_ZOOM, origin);
    Run_Button_Script(script, width, height, *dc, *driver, fonts);
    driver->EndPage();
    driver->Attach(nullptr);
    PS_GState.driver = nullptr;
    PS_Show = show;
    if (saved) PS_grestore();
    return 0;
}
