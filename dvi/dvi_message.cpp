#include "dvi/dvi_message.h"

#include <cstdio>

int DVI_Trace = 0;

namespace {

void print_to_stderr(const std::string& text, void*)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

DVI_Message_Sink current_sink = print_to_stderr;
void* current_context = nullptr;

}  // namespace

void DVI_Set_Message_Sink(DVI_Message_Sink sink, void* context,
                          DVI_Message_Sink* previous_sink, void** previous_context)
{
    if (previous_sink)
        *previous_sink = current_sink;
    if (previous_context)
        *previous_context = current_context;
    current_sink = sink ? sink : print_to_stderr;
    current_context = sink ? context : nullptr;
}

std::string DVI_Printable(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

void DVI_Message(const std::string& text)
{
    // The line end the message was written with is its own, not document text.
    if (!text.empty() && text.back() == '\n') {
        current_sink(DVI_Printable(text.substr(0, text.size() - 1)) + "\n", current_context);
        return;
    }
    current_sink(DVI_Printable(text), current_context);
}
