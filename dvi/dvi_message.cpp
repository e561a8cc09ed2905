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

void DVI_Message(const std::string& text)
{
    current_sink(text, current_context);
}
