// Scrivla exports the document it typeset, as a user does it: File >
// Export PDF (SVG, PostScript) asks for a name to save under and writes
// the typeset pages there through the document writer. The files are
// checked with the peers' tools: qpdf accepts the PDF, pdftotext reads
// the document's words from it, and a failed export leaves no file.
// SavePageImage draws a page as dvips and ghostscript do, cropped to its
// ink when asked; events that arrive while a job runs are dropped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "dvi/dvi_document.h"
#include "dvi/export/export_job.h"
#include "dvi/preview/preview_state.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/editor_hooks.h"
#include "shell/event_state.h"
#include "shell/export_ops.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/gui/progress.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/gs_render.h"
#include "tests/image_compare/image_io.h"
#include "tests/preview_kit/preview_kit.h"
#include "tests/program_kit/full_disk.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace {

constexpr int KEY_F5 = 172;
constexpr int MENU_EXPORT_PDF = 110, MENU_EXPORT_SVG = 111, MENU_EXPORT_PS = 112;
constexpr int MENU_ALL_PAGES = 113, MENU_CURRENT_PAGE = 114, MENU_PRINT = 115;

using pellix::testing::Home;

struct Result {
    int exit_code;
    std::string output;
};

Result run(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), options);
    return {r.exit_code, r.output};
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// What the save dialog answers, whether it was one to save under, and
// the name it proposed.
std::string answer;
bool asked_to_save = false;
std::string proposed;
bool pick(const wxString&, const wxString&, bool save, wxString* path) {
    asked_to_save = save;
    proposed = path->utf8_string();
    *path = wxString::FromUTF8(answer);
    return !answer.empty();
}

std::vector<std::string> boxes;
int record_box(const wxString& text, const wxString& caption, long) {
    boxes.push_back(std::string(caption.utf8_str()) + ": " + std::string(text.utf8_str()));
    return wxID_OK;
}

class ExportEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Prepare_Preview_World("export_menu_tests");
        Shell_InstallEditorHooks(AttachWindow, [](Viewport* view) {
            CloseViewWindow(view);
            return 0;
        });
        // The progress dialog lets the text view paint, as the program's.
        ScrInitDisplay();
        Shell_InstallExportOps();
        auto* frame = new MyFrame(nullptr, wxID_ANY, "export", wxDefaultPosition, wxSize(900, 600),
                                  wxDEFAULT_FRAME_STYLE);
        frame->Show();
        AppTimer_RegisterParameters();
        ASSERT_EQ(App_StartPS(""), 1) << "the installed prolog did not run";
        ASSERT_TRUE(Export_PrepareWriter());
        ASSERT_EQ(PS_runstring((std::string("/.texengine (") + ORVANE_LIBRARY + ") def").c_str()), 0);
        Chooser_SetFile(pick);
        MessageBox_SetShow(record_box);
    }
    void TearDown() override {
        Chooser_SetFile(nullptr);
        MessageBox_SetShow(nullptr);
        pellix::testing::Close_Main_Frame();
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new ExportEnvironment);

class ExportMenu : public ::testing::Test {
protected:
    // sample2e opened and typeset once for all tests.
    static void SetUpTestSuite() {
        const Result found = run({"kpsewhich", "sample2e.tex"});
        ASSERT_EQ(found.exit_code, 0);
        std::string source = found.output;
        while (!source.empty() && (source.back() == '\n' || source.back() == '\r')) source.pop_back();
        const std::string folder = Home() + "/doc";
        mkdir(folder.c_str(), 0700);
        const std::string path = folder + "/sample2e.tex";
        std::ofstream(path) << file_text(source);
        ASSERT_EQ(ReceiveCommandLine(path.c_str()), 0);
        Viewport* view = nullptr;
        for (TextBuffer* b = buf_first; b; b = b->next)
            if (path == b->name && b->views) view = b->views;
        ASSERT_NE(view, nullptr) << "the prolog did not open " << path;
        sample_view = view;
    }
    void SetUp() override {
        boxes.clear();
        asked_to_save = false;
        // sample2e is the document exported, also after a case that
        // typeset one of its own.
        if (Shell_Events.main_source_view != sample_view) {
            Shell_Events.main_source_view = sample_view;
            ASSERT_EQ(ScrEvent(sample_view, "KeyDown", 2, KEY_F5, 0), 0);
        }
        ASSERT_NE(Preview.document, nullptr);
        ASSERT_EQ(Preview.document->page_count, 3);
        menu(MENU_ALL_PAGES);
    }
    static inline Viewport* sample_view = nullptr;
    static void menu(int id) { ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, id), 0); }

    static int pdf_pages(const std::string& pdf) {
        const Result info = run({"pdfinfo", pdf});
        const size_t at = info.output.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
    }
};

TEST_F(ExportMenu, ExportPdfWritesTheTypesetPagesUnderTheChosenName) {
    // The name without its extension gets it.
    answer = Home() + "/out/sample";
    mkdir((Home() + "/out").c_str(), 0700);
    menu(MENU_EXPORT_PDF);
    EXPECT_TRUE(asked_to_save);
    EXPECT_EQ(proposed, Home() + "/doc/sample2e.pdf") << "the dialog proposes the document's name";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string pdf = answer + ".pdf";
    ASSERT_TRUE(exists(pdf));
    const Result check = run({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(pdf_pages(pdf), 3);
    const Result text = run({"pdftotext", pdf, "-"});
    ASSERT_EQ(text.exit_code, 0);
    for (const char* words : {"This is an example input file", "Ordinary Text", "Displayed Text",
                              "Mathematical formulas may also be displayed", "x \xE2\x88\x92 3y + z = 7"})
        EXPECT_NE(text.output.find(words), std::string::npos) << words << " in:\n" << text.output;
    // Nothing but the document is left beside it.
    const Result listing = run({"ls", "-A", Home() + "/out"});
    EXPECT_EQ(listing.output, "sample.pdf\n");
}

TEST_F(ExportMenu, CurrentPageOnlyExportsTheShownPage) {
    menu(MENU_CURRENT_PAGE);
    ASSERT_EQ(PS_runstring("1 dvi.setpage"), 0);
    answer = Home() + "/page2.pdf";
    menu(MENU_EXPORT_PDF);
    ASSERT_TRUE(exists(answer));
    EXPECT_EQ(pdf_pages(answer), 1);
    const Result text = run({"pdftotext", answer, "-"});
    EXPECT_EQ(text.output.find("This is an example input file"), std::string::npos);
    EXPECT_NE(text.output.find("Displayed Text"), std::string::npos) << text.output;
}

TEST_F(ExportMenu, SvgAndPostScriptExportsAreFoundByTheirNames) {
    answer = Home() + "/pages.svg";
    menu(MENU_EXPORT_SVG);
    EXPECT_EQ(proposed, Home() + "/doc/sample2e.svg");
    ASSERT_TRUE(exists(answer));
    const Result svg = run({"rsvg-convert", "-o", Home() + "/pages.png", answer});
    EXPECT_EQ(svg.exit_code, 0) << svg.output;

    answer = Home() + "/doc.ps";
    menu(MENU_EXPORT_PS);
    EXPECT_EQ(proposed, Home() + "/doc/sample2e.ps");
    ASSERT_TRUE(exists(answer));
    EXPECT_EQ(file_text(answer).rfind("%!PS", 0), 0u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// File > Print goes through the main window's print command to the
// printer device; the file backend takes the job without a dialog.
TEST_F(ExportMenu, PrintWritesTheDocumentsPagesThroughTheFileBackend) {
    const std::string pdf = Home() + "/printed.pdf";
    setenv("PELLIX_PRINT_FILE", pdf.c_str(), 1);
    setenv("PELLIX_PRINT_PAPER", "a4", 1);
    menu(MENU_PRINT);
    unsetenv("PELLIX_PRINT_FILE");
    unsetenv("PELLIX_PRINT_PAPER");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(exists(pdf));
    const Result check = run({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(pdf_pages(pdf), 3);
    EXPECT_NE(run({"pdfinfo", pdf}).output.find("(A4)"), std::string::npos);
}

TEST_F(ExportMenu, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    answer = Home() + "/no/such/folder/x.pdf";
    menu(MENU_EXPORT_PDF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Can't write the export"), std::string::npos) << boxes[0];
    EXPECT_FALSE(exists(answer));

    // A cancelled dialog exports nothing and says nothing.
    answer.clear();
    boxes.clear();
    menu(MENU_EXPORT_PDF);
    EXPECT_TRUE(boxes.empty());
}

// File > Export PDF onto a disk that fills up on its way: one box says
// why, and the older export stays as it was. The full disk is a small
// file system of a run of its own: this case runs itself again there.
TEST_F(ExportMenu, AnExportOntoAFullDiskShowsTheBoxAndKeepsTheOlderFile) {
    const std::string older = "%PDF-1.4 older export\n";
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        answer = std::string(full) + "/sample.pdf";
        menu(MENU_EXPORT_PDF);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("disk full (No space left on device)"), std::string::npos) << boxes[0];
        EXPECT_EQ(file_text(answer), older);
        return;
    }
    std::string why;
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "ExportMenu.AnExportOntoAFullDiskShowsTheBoxAndKeepsTheOlderFile", Home() + "/full", {{"sample.pdf", older}},
        8192, {}, &why);
    if (!run) GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_EQ(run->after, (std::map<std::string, std::string>{{"sample.pdf", older}}));
}

// An event that arrives while an export runs (the progress dialog lets
// the toolkit deliver them) is dropped; once the job ended events run.
int events_during_job = 0;
void (*progress_before)(const char*, int) = nullptr;
void progress_with_event(const char* text, int value) {
    ++events_during_job;
    answer = Home() + "/second.pdf";
    EXPECT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_EXPORT_PDF), 0);
    if (progress_before) progress_before(text, value);
}

TEST_F(ExportMenu, EventsDuringAJobAreDroppedAndTakenAgainAfterIt) {
    progress_before = Export_Hooks.progress_message;
    Export_Hooks.progress_message = progress_with_event;
    events_during_job = 0;
    answer = Home() + "/first.pdf";
    menu(MENU_EXPORT_PDF);
    Export_Hooks.progress_message = progress_before;
    EXPECT_GT(events_during_job, 0);
    EXPECT_TRUE(exists(Home() + "/first.pdf"));
    EXPECT_FALSE(exists(Home() + "/second.pdf"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    answer = Home() + "/second.pdf";
    menu(MENU_EXPORT_PDF);
    EXPECT_TRUE(exists(Home() + "/second.pdf"));
}

// The fonts written at the end of an export are named one by one in the
// progress dialog, between the pages' share (up to 100) and completion.
std::vector<std::pair<std::string, int>> font_progress;
void progress_in_dialog(const char* text, int value) {
    if (progress_before) progress_before(text, value);
    int shown = -1;
    wxString message;
    if (std::strncmp(text, "Process font ", 13) == 0 && Progress_Current(&shown, &message))
        font_progress.emplace_back(std::string(message.utf8_str()), shown);
}

TEST_F(ExportMenu, TheProgressDialogNamesEachFontAsItIsWritten) {
    progress_before = Export_Hooks.progress_message;
    Export_Hooks.progress_message = progress_in_dialog;
    font_progress.clear();
    answer = Home() + "/fonts.pdf";
    menu(MENU_EXPORT_PDF);
    Export_Hooks.progress_message = progress_before;
    ASSERT_TRUE(exists(answer));
    ASSERT_GE(font_progress.size(), 2u);
    EXPECT_EQ(font_progress[0].second, 100);
    for (size_t i = 0; i < font_progress.size(); ++i) {
        EXPECT_GT(font_progress[i].first.size(), 13u) << font_progress[i].first;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(font_progress[j].first, font_progress[i].first);
        EXPECT_LT(font_progress[i].second, 200);
        if (i) {
            EXPECT_GT(font_progress[i].second, font_progress[i - 1].second);
        }
    }
}

ic::Image read_png(const std::string& path) {
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_png(path, &image, &error)) << error;
    return image;
}

TEST_F(ExportMenu, ACroppedPageImageIsCutToItsInk) {
    const std::string full = Home() + "/full.png", cropped = Home() + "/cropped.png";
    ASSERT_EQ(PS_runstring(("0 100.0 false (" + full + ") SavePageImage").c_str()), 0);
    ASSERT_EQ(PS_runstring(("0 100.0 true (" + cropped + ") SavePageImage").c_str()), 0);
    const ic::Image page = read_png(full), cut = read_png(cropped);
    int left = page.width, top = page.height, right = 0, bottom = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (!(page.at(x, y) == ic::Rgb{})) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_LT(left, right);
    EXPECT_EQ(cut.width, right - left);
    EXPECT_EQ(cut.height, bottom - top);
    EXPECT_EQ(cut.at(0, 0), page.at(left, top));
    EXPECT_LT(cut.width, page.width / 2 + page.width / 3);
}

// Opens `source` as a command line hands it over and typesets it with F5,
// as the main source; false when no view of it came.
bool open_and_typeset(const std::string& source) {
    if (ReceiveCommandLine(source.c_str()) != 0) return false;
    Viewport* view = nullptr;
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (source == b->name && b->views) view = b->views;
    if (!view) return false;
    Shell_Events.main_source_view = view;
    return ScrEvent(view, "KeyDown", 2, KEY_F5, 0) == 0;
}

// A document on paper of its own (geometry's papersize special) is shown
// and exported on it; sample2e, which asks for none, again on the
// installation's (here US Letter).
TEST_F(ExportMenu, TheDocumentsPaperIsThePreviewsAndTheExports) {
    const std::string folder = Home() + "/a5";
    mkdir(folder.c_str(), 0700);
    const std::string source = folder + "/a5.tex";
    std::ofstream(source) << "\\documentclass{article}\n\\usepackage[a5paper]{geometry}\n\\begin{document}\n"
                             "Small paper.\n\\end{document}\n";
    ASSERT_TRUE(open_and_typeset(source));
    EXPECT_NEAR(Preview.page_pt.width, 419.53, 0.01);
    EXPECT_NEAR(Preview.page_pt.height, 595.28, 0.01);
    answer = folder + "/a5.pdf";
    menu(MENU_EXPORT_PDF);
    ASSERT_TRUE(exists(answer));
    EXPECT_NE(run({"pdfinfo", answer}).output.find("419.528 x 595.276 pts"), std::string::npos);

    Shell_Events.main_source_view = sample_view;
    ASSERT_EQ(ScrEvent(sample_view, "KeyDown", 2, KEY_F5, 0), 0);
    answer = folder + "/sample.pdf";
    menu(MENU_EXPORT_PDF);
    ASSERT_TRUE(exists(answer));
    EXPECT_NE(run({"pdfinfo", answer}).output.find("612 x 792 pts"), std::string::npos);
}

// Text-mode dollar and pound signs and accented letters in the exported
// PDF, drawn by ghostscript, as dvips and ghostscript draw latex's own
// DVI file of the same source. (Opens its own document: the last case.)
TEST_F(ExportMenu, DollarPoundAndAccentsExportAsDvipsDrawsThem) {
    const std::string folder = Home() + "/money";
    mkdir(folder.c_str(), 0700);
    const std::string source = folder + "/money.tex";
    std::ofstream(source) << "\\documentclass{article}\n\\pagestyle{empty}\n\\begin{document}\n\\Large\n"
                             "Price \\$5 and \\pounds 7, caf\\'e na\\\"ive \\`a \\^o \\~n \\c{c}.\n\\end{document}\n";
    ASSERT_TRUE(open_and_typeset(source));
    answer = folder + "/exported.pdf";
    menu(MENU_EXPORT_PDF);
    ASSERT_TRUE(exists(answer));

    const std::string latex_folder = Home() + "/money-latex";
    const std::string dvi = pellix::testing::Typeset(latex_folder, "money", file_text(source), "latex");
    ASSERT_EQ(run({"dvips", "-q", "-t", "letter", "-o", latex_folder + "/money.ps", dvi}).exit_code, 0);
    constexpr int DPI = 100;
    ic::Image ours, reference;
    std::string error;
    ASSERT_TRUE(ic::gs_render(answer, DPI, DPI * 17 / 2, DPI * 11, &ours, &error)) << error;
    ASSERT_TRUE(ic::gs_render(latex_folder + "/money.ps", DPI, DPI * 17 / 2, DPI * 11, &reference, &error)) << error;
    const double ink = ic::ink_coverage(reference);
    ASSERT_GT(ink, 0);
    EXPECT_NEAR(ic::ink_coverage(ours), ink, ink * 0.05);
    const ic::MatchResult m = ic::match_images(ours, reference);
    EXPECT_LE(m.mismatched, ink * m.total * 0.1) << m.mismatched << " pixels differ";
}

}  // namespace
