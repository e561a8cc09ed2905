// Edit > Insert Citation with the word processor's installed prolog: it
// starts Refkeep for this window (-w and its handle) with the source (-d)
// and the bibliography of the same name beside it. A stand-in Refkeep on
// PATH records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/text_buffer.h"
#include "platform/command_line.h"
#include "editor/viewport.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/tests/argument_recorder.h"
#include "shell/tests/preview_fixture.h"

namespace {

constexpr int MENU_CITATION = 210;

class InsertCitation : public PreviewPane {
protected:
    void TearDown() override { close_documents(); }
};

// The folder's name reaches Refkeep as one argument, whatever quotes and
// backslashes it holds: a quote in a file name must not end the argument
// and add options of its own.
TEST_F(InsertCitation, StartsRefkeepForThisWindowWithTheSourcesBibliography) {
    for (const std::string name : {"citing", "cit\"ing\t-wfake"}) {
        SCOPED_TRACE(name);
        const std::string folder = Home() + "/" + name;
        mkdir(folder.c_str(), 0700);
        ArgumentRecorder refkeep(folder, "refkeep");
        setenv("PELLIXSTERWINDOW", "5151", 1);
        // Not a TeX source, which would be typeset on opening first.
        const std::string source = folder + "/notes.txt";
        std::ofstream(source) << "as shown in .\n";
        std::ofstream(folder + "/notes.bib") << "@misc{k, title={T}}\n";
        // Handed over as a program joins its arguments.
        ASSERT_EQ(ReceiveCommandLine(pellix::platform::quote_argument(source).c_str()), 0);
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (source == b->name && b->views) Shell_Events.main_source_view = b->views;
        ASSERT_NE(Shell_Events.main_source_view, nullptr) << Recent_Messages();

        ASSERT_EQ(menu(MENU_CITATION), 0) << Recent_Messages();
        EXPECT_EQ(refkeep.NextArguments(), (std::vector<std::string>{"-d" + source, "-w5151", folder + "/notes.bib"}))
            << Recent_Messages();
        close_documents();
    }
}

// Refkeep is given the databases the source's \bibliography names (one in
// a comment does not count), whatever the source's own name; a source
// with neither such a line nor a .bib of its name still gives Refkeep the
// document, so that Refkeep can offer to start its bibliography.
TEST_F(InsertCitation, GivesRefkeepTheFilesTheSourceNamesElseTheDocumentAlone) {
    const std::string folder = Home() + "/named";
    mkdir(folder.c_str(), 0700);
    ArgumentRecorder refkeep(folder, "refkeep");
    setenv("PELLIXSTERWINDOW", "5151", 1);
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> files;
    } cases[] = {
        {"renamed.txt", "as shown in .\n%\\bibliography{old}\nEnd \\bibliography{refs, more }\n", {"refs", "more"}},
        {"fresh.txt", "as shown in .\n", {}},
    };
    std::ofstream(folder + "/renamed.bib") << "@misc{k, title={T}}\n";  // not named by the source
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder + "/" + c.name;
        std::ofstream(source) << c.text;
        // Handed over as a program joins its arguments.
        ASSERT_EQ(ReceiveCommandLine(pellix::platform::quote_argument(source).c_str()), 0);
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (source == b->name && b->views) Shell_Events.main_source_view = b->views;
        ASSERT_NE(Shell_Events.main_source_view, nullptr) << Recent_Messages();

        ASSERT_EQ(menu(MENU_CITATION), 0) << Recent_Messages();
        std::vector<std::string> expected = {"-d" + source, "-w5151"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(refkeep.NextArguments(), expected) << Recent_Messages();
        close_documents();
    }
}

}  // namespace
