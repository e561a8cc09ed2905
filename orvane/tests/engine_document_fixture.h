// A document typeset by the engine the tests are linked with, in a folder
// of its own that is the current folder (the document's folder), served
// through texincr's program side, with latex's output as the oracle.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dvi/tests/peer_support.h"
#include "orvane/orvane.h"
#include "program_side.h"

// A case of a table of documents: what it shows, and main.tex.
struct DocumentCase {
    const char* what;
    const char* text;
};

class EngineDocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Forgets the previous document and starts `text` as main.tex, typeset
    // to its end or to `page_goal` pages, the program also serving
    // `buffers`; the pause condition.
    int start_main(const std::string& text, int page_goal = 0,
                   const std::map<std::string, std::string>& buffers = {});
    // Typesets to the end again after an edit.
    int continue_to_end();
    // The pages shown are those latex makes of `text` with the folder's files.
    void expect_pages_as_latex(const std::string& text, const std::string& what);
    // The engine's DVI file is the one latex writes, but the time in its preamble.
    void expect_dvi_file_as_latex(const std::string& text, const std::string& what);

    TempFolder folder;
    ProgramSide side;
    DVIBUF* buffer = nullptr;

private:
    // main.tex as `text` and the other files of the folder, for latex.
    std::map<std::string, std::string> latex_files(const std::string& text) const;
    std::string previous_folder_;
};
