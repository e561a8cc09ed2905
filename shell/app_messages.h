// The application's message source: every interpreter message is posted
// under the program's name, preceded by a line that names the DVI page it
// was raised on whenever that page changes.
#pragma once

// Where the messages come from: the current DVI document's file name (none
// without a document), its current page index, the page's \count0 and the
// page count. Set by the preview when it exists; without one every message
// is out of any DVI file context.
struct AppDVIContext {
    const void* document;
    const char* file_name;
    long count0;
    int page_index;
    int page_count;
};
using AppDVIContextSource = AppDVIContext (*)();
void App_SetDVIContextSource(AppDVIContextSource source);

// The kernel's message hook: a context line when the document or page
// changed since the last message, then the message.
int App_MessageContext(const char* text, const char* suffix);

// Posts text + suffix (255 bytes at most) under the program's prefix
// (Shell_MessagePrefix). A colour
// escape (ESC, up to three numbers r,g,b separated by commas, then 'C') is
// cut out and colours the message; otherwise the kind comes from the words
// "Run" or "INFO" (2), "WARNING" (4), "ERROR" (5), else 1.
int App_PrintMessage(const char* text, const char* suffix);

// Sends the DVI reader's and font loaders' reports through the kernel's
// message output, so that what a document's page or fonts met (a page
// stopped at its time limit, a font not made) shows in the messages window
// with the rest, under the document's context line.
void App_SendDVIMessagesToKernel();
