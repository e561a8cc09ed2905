// preview_bench [pages] [rounds]
//
// The preview's speed on a LaTeX article made here (sections, paragraphs,
// inline and displayed maths; 30 pages unless told), shown in the preview
// window at zoom 1 (two pixels a point, 144 dpi) as Scrivla shows it:
//   - first paint: a page not shown before is interpreted into a page image
//     of the page cache and copied to the window (the fonts are loaded by
//     then: page 1 is left out);
//   - shown again: the same page copied from the page cache;
// against dvirender of the same pages at 144 dpi, its cost of one page in
// one process: (time of -p all - time of -p 1) / (pages - 1).
// Medians over all pages and rounds; runs interleaved. Goals: a page
// shown again within 50 ms, a first paint at most 1.5x dvirender's page.
//
// Needs a display: xvfb-run -a build/bench/preview/preview_bench
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
// After the window classes it works on.
#include <wx/caret.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "lokadis/lokadis.h"
#include "ps/kernel.h"
#include "build_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs argv in folder with its output dropped; the wall time in ms, or a
// negative number when it failed.
double run_ms(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        return -1;
    }
    return ms_since(start);
}

// An article of about `pages` pages of text and maths.
std::string article(int pages) {
    std::string text = "\\documentclass{article}\\usepackage{amsmath}\\begin{document}\n";
    const char* words =
        "The quick interpretation of a page depends on how many glyphs it sets, how many fonts it asks "
        "for and how often the rules between its columns are drawn; a cache of page images makes a "
        "page shown again a copy, while a page shown first must be interpreted in full. ";
    for (int section = 0; section < pages; ++section) {
        text += "\\section{Part " + std::to_string(section + 1) + "}\n";
        for (int paragraph = 0; paragraph < 5; ++paragraph) {
            for (int i = 0; i < 3; ++i) text += words;
            text += "With $a_{" + std::to_string(paragraph) + "}^2 + b^2 = c^2$ inline and\n";
            text += "\\begin{equation} \\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt{\\pi}}{2} \\end{equation}\n\n";
        }
    }
    return text + "\\end{document}\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int pages_asked = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    char folder_template[] = "/tmp/preview-bench-XXXXXX";
    const char* made = mkdtemp(folder_template);
    if (!made) return 1;
    const std::string folder = made;
    setenv("TEXMFVAR", (folder + "/texmf-var").c_str(), 1);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
    std::ofstream(folder + "/article.tex") << article(pages_asked * 2 / 3);
    if (run_ms({"latex", "-interaction=batchmode", "article.tex"}, folder) < 0) return 1;
    const std::string dvi = folder + "/article.dvi";

    // dvirender makes the PK fonts at 144 dpi on its first run.
    if (run_ms({DVIRENDER_PATH, "-r", "144", "-p", "all", "-o", "warm-%d.ppm", dvi}, folder) < 0) return 1;

    static int wx_argc = 1;
    static char name[] = "preview_bench";
    static char* wx_argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(wx_argc, wx_argv)) {
        std::fprintf(stderr, "preview_bench: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    DVI_Set_Message_Sink([](const std::string&, void*) {}, nullptr);
    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    LKDFind("!MakeAlways");
    static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
    if (PS_Init("preview_bench", families, 0) != 1) return 1;
    Win32_Install();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "preview");
    auto* view = new TeXView(frame, 0, wxID_ANY, wxPoint(0, 0), wxSize(150, 90), nullptr);
    frame->SetClientSize(1224 + 16, 1584 + 16);
    frame->Show();
    Preview_Use_Image_Cache();
    Preview_Settings.page_cache_size = 4000000;  // as Scrivla's prolog sets it
    Set_Show_Flag(SHOW_PAGE_CACHE, true);
    Preview.page_pt = SlidePageSize{612, 792};
    Preview.slide.zoom = 1;
    Update_Slide_Size(&Preview.slide, Preview.page_pt);
    Preview.document = Open_DVI_Document(dvi, nullptr);
    if (!Preview.document) return 1;
    const int pages = Preview.document->page_count;

    const wxSize size = view->GetClientSize();
    wxBitmap window(size.x, size.y, 24);
    auto paint = [&](int page) {
        Preview.slide.first_page = page;
        Preview.slide.scroll_x = Preview.slide.scroll_y = 0;
        DVIScrollUpdateBars(&Preview.slide);
        wxMemoryDC dc(window);
        const auto start = Clock::now();
        Display_Paint(view, dc);
        return ms_since(start);
    };

    // A bench of blank pages would say nothing.
    paint(1);
    const wxImage shown = window.ConvertToImage();
    long ink = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x) ink += shown.GetRed(x, y) < 128;
    if (ink < 10000) {
        std::fprintf(stderr, "preview_bench: page 2 shows almost nothing (%ld dark pixels)\n", ink);
        return 1;
    }

    std::vector<double> first, again, dvirender_page;
    for (int round = 0; round < rounds; ++round) {
        const double all = run_ms({DVIRENDER_PATH, "-r", "144", "-p", "all", "-o", "p-%d.ppm", dvi}, folder);
        const double one = run_ms({DVIRENDER_PATH, "-r", "144", "-p", "1", "-o", "p.ppm", dvi}, folder);
        if (all > 0 && one > 0) dvirender_page.push_back((all - one) / (pages - 1));
        Invalidate_PageCache(0, "bench round");
        for (int page = 0; page < pages; ++page) {
            const double ms = paint(page);
            if (page > 0 || round > 0) first.push_back(ms);
            again.push_back(paint(page));
        }
    }
    const double first_ms = median(first), again_ms = median(again), peer_ms = median(dvirender_page);
    std::printf("%d pages at 144 dpi, %d rounds (medians)\n", pages, rounds);
    std::printf("  first paint of a page      %8.1f ms   dvirender's page %8.1f ms   ratio %.2f (goal <= 1.5)\n",
                first_ms, peer_ms, peer_ms > 0 ? first_ms / peer_ms : 0.0);
    std::printf("  page shown again (cache)   %8.1f ms   (goal <= 50 ms)\n", again_ms);
    Preview.document = nullptr;
    frame->Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
