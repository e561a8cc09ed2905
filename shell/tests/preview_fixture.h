// The preview pane's tests on the user's road: the program's frame with
// the installed prolog and the engine in the test's own process (set up
// once for the test program), a source opened and typeset as the user
// does it, and latex's own DVI file of the same source as an oracle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/preview_kit/preview_kit.h"
#include "tests/program_kit/message_ring.h"

struct Viewport;

using pellix::testing::Home;
using pellix::testing::Recent_Messages;
using pellix::testing::RunOutput;
using pellix::testing::TexLiveSource;
// The DVI file latex makes of text, as NAME.tex in a folder of its own.
std::string latex_dvi(const std::string& name, const std::string& text);

// File > New of the installed menus.
constexpr int MENU_NEW = 100;

class PreviewPane : public ::testing::Test {
public:
    static std::string file_text(const std::string& path);
    // What the preview shows now, painted as the window paints it.
    static void paint();
    // One page (0 for the first) as the preview draws it, through its
    // page cache, alone.
    static pellix::image_compare::Image page_pixels(int page);

protected:
    // The source opened as its command line would open it and typeset
    // with F5.
    static Viewport* open_and_typeset(const std::string& name, const std::string& text);
    static int menu(int id);
    // Closes every document shown in a window through File > Close, so
    // that the next case starts with none open.
    static void close_documents();
    static void zoom(float z);
    // The engine's passes over the document so far.
    static int engine_passes();
    // The line (1-based) of text on which word first appears.
    static int source_line_of(const std::string& text, const std::string& word);
    // The source cursor's logical line (1-based).
    static int source_caret_line();
    // The stop point where word begins on the page painted last, with its
    // source known; -1 when the page has it nowhere.
    static int word_with_source(const std::string& word);
};
