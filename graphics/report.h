// Where the graphics machinery's messages go.
//
// Path, colour and driver code report a few conditions as messages
// ("WARNING: Too long path in: flattenpath", "ERROR: Not found driver for
// device: ..."). The modules here do not need the interpreter, so they
// post through this one function; the graphics family installs the
// kernel's message output as the sink when it starts, and tests install
// their own to read the lines back.
#pragma once

using GraphicsReportSink = int (*)(const char* text, const char* suffix);

// Posts text followed by suffix (either may be null) to the sink; without
// one the line goes to the standard error stream. Returns the sink's
// result, or 0.
int Graphics_Report(const char* text, const char* suffix);

// Installs a sink (none goes back to standard error); returns the old one.
GraphicsReportSink Graphics_SetReportSink(GraphicsReportSink sink);
