#include "graphics/drivers/win32_settings.h"

#include "graphics/device_pixels.h"
#include "graphics/drivers/win32_printer.h"
#include "graphics/gstate.h"

Win32Page Win32_PageShown;
PackedColor Win32_Background = Color_Pack(255, 255, 255);
Win32PrintSettings Win32_Print;
Win32_IconFinder Win32_Icons = nullptr;

void Win32_SetPage(const Win32Page& page) { Win32_PageShown = page; }

void Win32_ShowPixelGrid() {
    const Win32Page& page = Win32_PageShown;
    const int wide = Win32Page_WindowWide(page), high = Win32Page_WindowHigh(page);
    if (wide <= 0 || high <= 0) {
        DevicePixels_Reset();
        return;
    }
    // The page's pixel sizes are its point sizes rounded, so the two axes
    // scale a hair apart; their mean puts whole pixels of device space
    // within a fraction of a pixel of the image's pixel edges everywhere.
    const double x = static_cast<double>(Win32Page_ViewportWide(page)) / wide;
    const double y = static_cast<double>(Win32Page_ViewportHigh(page)) / high;
    DevicePixels_Set(static_cast<float>((x + y) / 2));
    // The page's resolution decides whether strokes start adjusted, as on
    // gs's devices; initgraphics leaves the setting alone.
    PS_GState.stroke_adjust = DevicePixels_AdjustStrokes() ? 1 : 0;
}

void Win32_SetBackground(PackedColor colour) { Win32_Background = colour; }

void Win32_SetPrintOffer(const pellix::gdi::PrintOffer& offer) { Win32_Print.offer = offer; }

void Win32_SetPrintColours(pellix::gdi::ColorRef text, pellix::gdi::ColorRef background) {
    Win32_Print.text_colour = text;
    Win32_Print.background_colour = background;
}

void Win32_SetPrintFailureBox(void (*box)(const char* text, const char* caption)) { Win32_Print.failure_box = box; }

void Win32_SetIconFinder(Win32_IconFinder find) { Win32_Icons = find; }
