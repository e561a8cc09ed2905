// A page for the Windows-style driver's image code: a device context of a
// size in points at a resolution (by default a 100-pixel square at 72 dpi,
// one point a pixel), a recording driver whose image calls are that
// code's, and PostScript coordinates in points with y up from the bottom
// of the page.
#pragma once

#include <cstdio>
#include <memory>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_image.h"
#include "graphics/tests/graphics_kernel.h"

namespace gtest_graphics {

constexpr int kImagePage = 100;

struct ImagePageSize {
    int width = kImagePage, height = kImagePage;  // points
    int dpi = 72;
};

class Win32ImagePage : public GraphicsKernel {
protected:
    // image_end stands in the driver's Image_End slot, for a test that
    // looks at what the image code hands it.
    void Open_Page(const char* driver_name, decltype(DeviceDriver::Image_End) image_end = Win32_Image_End,
                   ImagePageSize size = {}) {
        dc = pellix::gdi::DeviceContext::create_image(size.width * size.dpi / 72, size.height * size.dpi / 72,
                                                     size.dpi);
        ASSERT_TRUE(dc);
        pellix::gdi::SetMapMode(*dc, pellix::gdi::MM_HIENGLISH);
        driver = RecordingDriver_Make(driver_name);
        driver.Image_Begin = Win32_Image_Begin;
        driver.Image_Data = Win32_Image_Data;
        driver.Image_End = image_end;
        PS_GState.driver = &driver;
        Win32Image_SetContext(dc.get());
        Win32Image_SetTestMode(true);
        // Device units are thousandths of an inch whatever the resolution.
        char setup[96];
        std::snprintf(setup, sizeof setup, "[%g 0 0 %g 0 %g] setmatrix", 1000.0 / 72, 1000.0 / 72,
                      -size.height * 1000.0 / 72);
        ASSERT_EQ(RunPS(setup), 0);
    }
    void TearDown() override {
        Win32Image_SetContext(nullptr);
        Win32Image_SetTestMode(false);
        GraphicsKernel::TearDown();
    }
    std::unique_ptr<pellix::gdi::DeviceContext> dc;
    DeviceDriver driver{};
};

}  // namespace gtest_graphics
