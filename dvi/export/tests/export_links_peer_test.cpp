// Links of html: anchors that carry "pdf" keys, exported to PDF: framed as
// the keys ask while the preview honours them (show flag 0), in the
// preview's link colour while links are coloured (flag 12), unframed
// otherwise; keys of another shape are reported and leave the link
// unframed. The annotations are read back through qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/export/export_job.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/tests/message_capture.h"
#include "dvi/tests/peer_support.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/graphics_family.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "tools/psrender/render_support.h"
#include "writers/pdfwrite_driver.h"

namespace {

// Two links around rules (no fonts needed) to a label of the page: the
// first asks for a red frame two points wide, the second's colour is no
// colour.
const char* const kSource =
    "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
    "\\noindent\\special{html:<a name=\"x\">}\\special{html:</a>}%\n"
    "\\special{html:<a href=\"\\string#x\" pdf=\"/Border[0 0 2] /C[1 0 0]\">}\\rule{2cm}{1cm}\\special{html:</a>}%\n"
    "\\hspace{1cm}%\n"
    "\\special{html:<a href=\"\\string#x\" pdf=\"/C[1 0]\">}\\rule{2cm}{1cm}\\special{html:</a>}\n"
    "\\end{document}\n";

std::string home() { return std::getenv("HOME"); }

class ExportLinksEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(Run_Latex(home(), "pdfkeys", kSource));
        PS_SetMessageHook(Render_Messages);
        PS_SetFileSearch(Render_KernelFiles);
        static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
        ASSERT_EQ(PS_Init("export_links_peer_tests", families, 0), 1);
        PDFWrite_Install();
        DVI_Use_Lokadis_Fonts();
        Init_Special_Table();
        Preview.document = Open_DVI_Document(home() + "/pdfkeys.dvi", nullptr);
        ASSERT_NE(Preview.document, nullptr);
        Preview.page_pt = SlidePageSize{612, 792};
        Preview.slide.scale = 2;
        Preview.slide.zoom = 1;
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new ExportLinksEnvironment);

// qpdf's JSON of the file without its blanks.
std::string compact_json(const std::string& pdf) {
    const ProgramRun run = Run_Program({"qpdf", "--json", pdf});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::string compact;
    for (char c : run.output)
        if (!std::isspace(static_cast<unsigned char>(c))) compact.push_back(c);
    return compact;
}

// The link annotations' dictionaries, left to right as the page has them
// (their rectangles' left edges in order).
std::vector<std::string> link_dictionaries(const std::string& json) {
    std::vector<std::pair<double, std::string>> links;
    const std::string subtype = "\"/Subtype\":\"/Link\"";
    for (size_t at = json.find(subtype); at != std::string::npos; at = json.find(subtype, at + 1)) {
        size_t open = json.rfind('{', at), close = json.find('}', at);
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string dictionary = json.substr(open, close - open + 1);
        const size_t rect = dictionary.find("\"/Rect\":[");
        const double left = rect == std::string::npos ? 0 : std::atof(dictionary.c_str() + rect + 9);
        links.emplace_back(left, dictionary);
    }
    std::sort(links.begin(), links.end());
    std::vector<std::string> dictionaries;
    for (const auto& link : links) dictionaries.push_back(link.second);
    return dictionaries;
}

TEST(ExportLinks, PdfKeysFrameTheLinkAsTheShowFlagsSay) {
    struct Case {
        const char* name;
        int flags;
        const char* first;     // entries of the first link
        bool first_coloured;   // and whether it has a /C
        const char* colour;
    } cases[] = {
        {"plain", SHOW_FLAGS_DEFAULT, "\"/Border\":[0,0,0]", false, ""},
        {"keys", SHOW_FLAGS_DEFAULT | 1 << SHOW_FRAME_ITEMS, "\"/Border\":[0,0,2]", true, "\"/C\":[1,0,0]"},
        {"coloured", SHOW_FLAGS_DEFAULT | 1 << SHOW_FRAME_ITEMS | 1 << SHOW_LINK_COLOURS, "\"/Border\":[0,0,1]", true,
         "\"/C\":[0,0,1]"},
    };
    ASSERT_TRUE(DVI_Set_Color(DVI_COLOR_LINK, 0, 0, 255));
    for (const Case& c : cases) {
        Preview_Settings.show_flags = c.flags;
        const std::string pdf = home() + "/pdfkeys-" + c.name + ".pdf";
        MessageCapture messages;
        ExportJob job;
        job.from_page = 1;
        job.to_page = 1;
        job.flags = 9;
        job.device = "PDF";
        job.path = pdf.c_str();
        ASSERT_EQ(App_Export(job), 1) << c.name;
        const ProgramRun check = Run_Program({"qpdf", "--check", pdf});
        EXPECT_EQ(check.exit_code, 0) << c.name << check.output;
        const std::vector<std::string> links = link_dictionaries(compact_json(pdf));
        ASSERT_EQ(links.size(), 2u) << c.name;
        EXPECT_NE(links[0].find(c.first), std::string::npos) << c.name << ": " << links[0];
        EXPECT_EQ(links[0].find("\"/C\":") != std::string::npos, c.first_coloured) << c.name << ": " << links[0];
        if (c.first_coloured) {
            EXPECT_NE(links[0].find(c.colour), std::string::npos) << c.name << ": " << links[0];
        }
        // The second link's keys are refused where they are read.
        const bool read = c.flags == (SHOW_FLAGS_DEFAULT | 1 << SHOW_FRAME_ITEMS);
        EXPECT_EQ(messages.contains("ERROR: Invalid type of 'C': /C[1 0]"), read) << c.name;
        const char* second = c.flags & 1 << SHOW_LINK_COLOURS ? "\"/Border\":[0,0,1]" : "\"/Border\":[0,0,0]";
        EXPECT_NE(links[1].find(second), std::string::npos) << c.name << ": " << links[1];
    }
    Preview_Settings.show_flags = SHOW_FLAGS_DEFAULT;
    DVI_Clear_Colors();
}

}  // namespace
