/*
 * Passes each message to the installed sink, or to standard error while there is none; one
 * process-wide pointer holds the sink.
 */
#include "graphics/report.h"

#include <cstdio>

namespace {
GraphicsReportSink current_sink = nullptr;
}

int Graphics_Report(const char* text, const char* suffix) {
    if (current_sink) return current_sink(text, suffix);
    std::fprintf(stderr, "%s%s\n", text ? text : "", suffix ? suffix : "");
    return 0;
}

GraphicsReportSink Graphics_SetReportSink(GraphicsReportSink sink) {
    GraphicsReportSink old = current_sink;
    current_sink = sink;
    return old;
}
