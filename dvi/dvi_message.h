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

// A document can make one complaint millions of times (a flood of colour
// pushes, a failing special repeated): each kind of warning or error (its
// text up to a second ": ", where the details begin) is shown
// DVI_MESSAGES_SHOWN times, then only counted; the count is told as it
// passes each power of ten, and DVI_Message_Summary tells what was held
// back since the last summary and starts the counts afresh.
constexpr int DVI_MESSAGES_SHOWN = 10;
void DVI_Message_Summary();

// text with control bytes (below 32, and 127) written as "\xHH".
std::string DVI_Printable(const std::string& text);

// Trace bits of the DVI view: bit 1 (value 2) reports font definitions.
constexpr int DVI_TRACE_FONTS = 2;
extern int DVI_Trace;
