// Where the DVI reader and the TeX font loaders send their diagnostics.
// The texts begin "ERROR: ", "WARNING: " or carry plain information, as the
// rest of the suite's messages do. Until a sink is installed they go to
// standard error; the program installs the interpreter's message output,
// tools and tests install their own collector.
#pragma once

#include <string>

using DVI_Message_Sink = void (*)(const std::string& text, void* context);

// Installs `sink` (nullptr restores standard error) and returns the
// previous one through the out parameters, so a caller can put it back.
void DVI_Set_Message_Sink(DVI_Message_Sink sink, void* context,
                          DVI_Message_Sink* previous_sink = nullptr,
                          void** previous_context = nullptr);

// Messages carry texts of the DVI file (specials, font names, file
// names): their control bytes reach the sink escaped as "\xHH", so that
// a document can neither drive the terminal nor fake message lines.
void DVI_Message(const std::string& text);

// text with control bytes (below 32, and 127) written as "\xHH".
std::string DVI_Printable(const std::string& text);

// Trace bits of the DVI view: bit 1 (value 2) reports font definitions.
constexpr int DVI_TRACE_FONTS = 2;
extern int DVI_Trace;
