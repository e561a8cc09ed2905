/*
 * Makes an image canvas and points the driver and the PostScript state at it. The page's size goes
 * to the driver before the display is selected and the page begun, and the default matrix is
 * stored in userdict last.
 */
#include "tools/psrender/page_canvas.h"

#include "graphics/device_pixels.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/vm.h"

using pellix::gdi::DeviceContext;

std::unique_ptr<DeviceContext> Render_NewCanvas(double width, double height, int pixels_wide, int pixels_high,
                                                double dpi, bool antialias, double llx, double lly) {
    auto canvas = DeviceContext::create_image(pixels_wide, pixels_high, static_cast<int>(dpi));
    if (!canvas) return nullptr;
    SetAntialias(*canvas, antialias);
    Win32_SetPage(Win32Page{static_cast<float>(width), static_cast<float>(height), pixels_wide, pixels_high});
    DeviceDriver* driver = Driver_SelectDisplay(canvas.get());
    Win32_BeginPage(1, 1, nullptr);
    PS_GState.driver = driver;
    PS_Graphics.page_width = static_cast<float>(width);
    PS_Graphics.page_height = static_cast<float>(height);
    Win32_ShowPixelGrid();
    const double k = 1000.0 / 72;
    // Before DevicePixels_Shown, the shift puts the page's top edge at 0 and its lower-left corner
    // at (0, -height * k). For a height of 792 points that is -11000, as 72 points make 1000
    // units.
    const Matrix shown = DevicePixels_Shown(Matrix{static_cast<float>(k), 0, 0, static_cast<float>(k),
                                                   static_cast<float>(-llx * k), static_cast<float>(-lly * k - height * k)});
    float matrix[6];
    Matrix_ToValues(shown, matrix);
    PSObject array = PS_newarray(6);
    if (!array.value.array) return nullptr;
    for (int i = 0; i < 6; ++i) array.value.array[i] = PS_make_real(matrix[i]);
    if (!PS_def(PS_userdict, PS_intern(".pagedefault", 0), array)) return nullptr;
    return canvas;
}
