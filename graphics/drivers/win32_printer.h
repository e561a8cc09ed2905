// The "Printer" device of the Windows-style driver: a print job through
// the print backend (graphics/drivers/gdi/print_backend.h). StartDoc asks
// the backend's dialog for the pages, each page is drawn between
// BeginPage and EndPage as the display draws it, onto the printer page's
// context, and EndDoc hands the job over. With "Print_via_Bitmap",
// "Print_Mirror" or "Print_Negative" a page is first drawn into a bitmap
// of the printer page's size, then copied to the printer, mirrored left to
// right or inverted as asked.
#pragma once

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/print_backend.h"

// The pages the next print dialog offers; the job sets it before StartDoc.
void Win32_SetPrintOffer(const pellix::gdi::PrintOffer& offer);
// The text and background colours a printer page starts with (the
// preview's colours; black on white until set).
void Win32_SetPrintColours(pellix::gdi::ColorRef text, pellix::gdi::ColorRef background);
// The box that shows why a page could not be started or ended (none: the
// failure is only logged).
void Win32_SetPrintFailureBox(void (*box)(const char* text, const char* caption));

int Win32_StartDoc(const char* name, int page_count);
int Win32_EndDoc();
int Win32_PrinterBeginPage();
int Win32_PrinterEndPage();
// The printer set-up dialog (the "PrintSetup" parameter).
int Win32_PrintSetup();
