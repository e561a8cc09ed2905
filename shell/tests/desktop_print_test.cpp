// Printing through the desktop's print dialog (GTK's), with GTK's "Print to
// File" printer standing in for a real one: the dialog starts on the
// document's paper and orientation and on the page shown, and the job
// comes out on the paper the user then has in the dialog, the document's
// page where it belongs on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/drivers/gdi/print_backend.h"
#include "platform/process.h"
#include "shell/print_wx.h"
#include "shell/tests/gtk_print_dialog_hand.h"
#include "tests/image_compare/image_io.h"
#include "tests/wx_toolkit/modal_driver.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "tests/gtest_main/scratch_folder.h"

namespace ic = pellix::image_compare;
using pellix::gdi::PrintBackend;
using pellix::gdi::PrintChoice;
using pellix::gdi::PrinterPage;
using pellix::gdi::PrintOffer;
namespace pt = pellix::testing;

namespace {

constexpr double A4_W = 595.276, A4_H = 841.89, LETTER_W = 612, LETTER_H = 792;
const char* const FILE_PRINTER = "Print to File";

std::string output_folder() {
    static const pellix::testing::ScratchFolder folder("desktop-print");
    return folder.path();
}

std::string command_output(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(1), options);
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.output;
}

// GTK's file printer copies the job into the file from the event loop once
// the job is spooled: the file is whole when it ends with the PDF's end
// mark.
bool whole_pdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    return text.find("%%EOF", text.size() > 16 ? text.size() - 16 : 0) != std::string::npos;
}

struct Case {
    const char* what;
    double document_w, document_h;  // points
    const char* starts_on;          // GTK's name of the paper the dialog shows
    bool starts_landscape;
    const char* user_paper;  // what the user chooses instead, or nullptr
    bool user_landscape;
    int printed_w, printed_h;  // the printed page in points, rounded
};

const Case CASES[] = {
    {"A4 document", A4_W, A4_H, "iso_a4", false, nullptr, false, 595, 842},
    {"Letter document", LETTER_W, LETTER_H, "na_letter", false, nullptr, false, 612, 792},
    {"A4 document set landscape", A4_H, A4_W, "iso_a4", true, nullptr, false, 842, 595},
    {"Letter document printed on A5", LETTER_W, LETTER_H, "na_letter", false, "iso_a5", false, 420, 595},
    {"A4 document printed on Letter turned", A4_W, A4_H, "iso_a4", false, "na_letter", true, 792, 612},
};

// Each test starts on a program's first print job.
PrintBackend* fresh_backend() {
    pt::Start_Wx_Toolkit("desktop_print_tests");
    Shell_InstallPrinting();
    return pellix::gdi::Print_Backend();
}

class DesktopPrinting : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopPrinting, DialogStartsOnTheDocumentsPaperAndTheJobUsesThePaperChosen) {
    const Case& c = GetParam();
    PrintBackend* backend = fresh_backend();
    ASSERT_NE(backend, nullptr);
    // One file for every job: the dialog offers the file of the job before,
    // and a file that is there would be asked about.
    const std::string pdf = output_folder() + "/printed.pdf";
    std::remove(pdf.c_str());

    PrintOffer offer;
    offer.min_page = 1;
    offer.max_page = 3;
    offer.from_page = offer.to_page = 2;
    offer.paper_width_pt = c.document_w;
    offer.paper_height_pt = c.document_h;
    pt::Shown_Paper shown;
    pt::Modal_Driver driver({
        {"the print dialog", [&] { return pt::Gtk_Print_Dialog_Shows(&shown); },
         [&] { pt::Gtk_Print_Dialog_Choose_Printer(FILE_PRINTER, pdf); }},
        {"the file printer chosen", [] { return pt::Gtk_Print_Dialog_Has_Printer(FILE_PRINTER); },
         [&] {
             if (c.user_paper) pt::Gtk_Print_Dialog_Choose_Paper(c.user_paper, c.user_landscape);
             pt::Gtk_Print_Dialog_Print();
         }},
    });
    PrintChoice choice;
    std::string error;
    ASSERT_TRUE(backend->start("desktop print test", offer, &choice, &error)) << error;
    ASSERT_TRUE(driver.Finished()) << "waited for " << driver.Waiting_For();
    EXPECT_EQ(shown.name, c.starts_on);
    EXPECT_EQ(shown.landscape, c.starts_landscape);
    EXPECT_FALSE(choice.all_pages);
    EXPECT_EQ(choice.from_page, 2);
    EXPECT_EQ(choice.to_page, 2);

    // One page: a black inch by half an inch, an inch from the paper's
    // top and left edges.
    PrinterPage page;
    ASSERT_TRUE(backend->begin_page(&page, &error)) << error;
    ASSERT_GT(page.dpi, 0);
    EXPECT_NEAR(page.width * 72.0 / page.dpi, c.printed_w, 1) << "the paper chosen";
    EXPECT_NEAR(page.height * 72.0 / page.dpi, c.printed_h, 1) << "the paper chosen";
    cairo_rectangle(page.cr, page.dpi - page.offset_x, page.dpi - page.offset_y, page.dpi, page.dpi / 2.0);
    cairo_set_source_rgb(page.cr, 0, 0, 0);
    cairo_fill(page.cr);
    ASSERT_TRUE(backend->end_page(&error)) << error;
    ASSERT_TRUE(backend->end(&error)) << error;
    ASSERT_TRUE(pt::Run_Wx_Events_Until([&] { return whole_pdf(pdf); })) << pdf;

    const std::string info = command_output({"pdfinfo", pdf});
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const std::string stem = pdf.substr(0, pdf.size() - 4);
    command_output({"pdftoppm", "-r", "72", "-gray", "-png", "-singlefile", pdf, stem});
    ic::Image printed;
    std::string why;
    ASSERT_TRUE(ic::read_png(stem + ".png", &printed, &why)) << why;
    EXPECT_NEAR(printed.width, c.printed_w, 1) << info;
    EXPECT_NEAR(printed.height, c.printed_h, 1) << info;
    auto grey = [&](int x, int y) { return printed.at(x, y).g; };
    // Inside the rectangle and a few points around it.
    EXPECT_LT(grey(108, 90), 64) << "the rectangle's middle";
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{68, 90}, {148, 90}, {108, 68}, {108, 112}})
        EXPECT_GT(grey(x, y), 192) << "beside the rectangle at " << x << "," << y;
}

// Preview would have GTK draw pages that are drawn only after the dialog:
// it ends the dialog as Cancel does, printing nothing.
TEST(DesktopPrintPreview, EndsTheDialogWithoutAJob) {
    PrintBackend* backend = fresh_backend();
    ASSERT_NE(backend, nullptr);
    const std::string pdf = output_folder() + "/previewed.pdf";
    pt::Shown_Paper shown;
    pt::Modal_Driver driver({
        {"the print dialog", [&] { return pt::Gtk_Print_Dialog_Shows(&shown); },
         [&] { pt::Gtk_Print_Dialog_Choose_Printer(FILE_PRINTER, pdf); }},
        {"the file printer chosen", [] { return pt::Gtk_Print_Dialog_Has_Printer(FILE_PRINTER); },
         [] { pt::Gtk_Print_Dialog_Preview(); }},
    });
    PrintChoice choice;
    std::string error;
    EXPECT_FALSE(backend->start("desktop print test", PrintOffer{}, &choice, &error));
    EXPECT_TRUE(driver.Finished()) << "waited for " << driver.Waiting_For();
    EXPECT_EQ(error, "");
    EXPECT_FALSE(pt::Gtk_Print_Dialog_Shows(&shown));
    EXPECT_NE(access(pdf.c_str(), F_OK), 0) << "nothing printed";
}

// A paper chosen in Printer Setup is the one the print dialogs start on
// after it, whatever the document's.
TEST(DesktopPrintSetup, PaperChosenThereIsOfferedAfterwards) {
    PrintBackend* backend = fresh_backend();
    ASSERT_NE(backend, nullptr);
    pt::Modal_Driver setup_driver({{"the page set-up dialog", [] { return pt::Gtk_Page_Setup_Dialog_Shows(); },
                                    [] { pt::Gtk_Page_Setup_Dialog_Choose("iso_a5", true); }}});
    std::string error;
    ASSERT_TRUE(backend->setup(&error)) << error;
    ASSERT_TRUE(setup_driver.Finished()) << "waited for " << setup_driver.Waiting_For();

    PrintOffer letter;
    letter.paper_width_pt = LETTER_W;
    letter.paper_height_pt = LETTER_H;
    pt::Shown_Paper shown;
    pt::Modal_Driver driver({{"the print dialog", [&] { return pt::Gtk_Print_Dialog_Shows(&shown); },
                              [] { pt::Gtk_Print_Dialog_Cancel(); }}});
    PrintChoice choice;
    EXPECT_FALSE(backend->start("desktop print test", letter, &choice, &error));
    ASSERT_TRUE(driver.Finished()) << "waited for " << driver.Waiting_For();
    EXPECT_EQ(error, "");
    EXPECT_EQ(shown.name, "iso_a5");
    EXPECT_TRUE(shown.landscape);
}

INSTANTIATE_TEST_SUITE_P(Papers, DesktopPrinting, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
