// The preview pane's tests on the user's road: the program's frame with
// the installed prolog and the engine in the test's own process (set up
// once for the test program), a source opened and typeset as the user
// does it, and latex's own DVI file of the same source as an oracle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Viewport;

std::string home();
// Runs a program in folder; its output, "" (and a failure) when it fails.
std::string run_output(const std::vector<std::string>& argv, const std::string& folder);
// The text of a file of TeX Live found by kpsewhich.
std::string texlive_source(const char* name);
// The DVI file latex makes of text, as NAME.tex in a folder of its own.
std::string latex_dvi(const std::string& name, const std::string& text);

class PreviewPane : public ::testing::Test {
public:
    static std::string file_text(const std::string& path);
    // What the preview shows now, painted as the window paints it.
    static void paint();

protected:
    // The source opened as its command line would open it and typeset
    // with F5.
    static Viewport* open_and_typeset(const std::string& name, const std::string& text);
    static int menu(int id);
    // The newest messages, oldest first, to tell why a step failed.
    static std::string recent_messages(int count = 40);
    static void zoom(float z);
};
