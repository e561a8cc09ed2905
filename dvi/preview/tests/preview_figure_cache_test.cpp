// The window's paint into the page cache gives the rendered-image cache
// the context it draws on: a slow figure of a page kept in the page cache
// is kept as a picture, and a later drawing of the page copies it, with
// the pixels the figure's own drawing gives.
#include <cairo.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/slide.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "graphics/cache/image_cache.h"
#include "lokadis/lokadis.h"

namespace {

// Every picture of the shared cache goes, also from the index this
// process shares with the library.
void empty_image_cache(const std::string& folder) {
    ImageCache_Shutdown();
    std::filesystem::remove_all(folder);
    void* index = nullptr;
    int size = 0;
    if (LKDImageCacheIndexPool(&index, &size) == 1 && index) std::memset(index, 0, static_cast<size_t>(size));
}

int pictures_kept(const std::string& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
        if (file.path().filename().string().rfind("image", 0) == 0) ++count;
    return count;
}

// The pixels of the page-cache image of the first page.
std::vector<uint32_t> cached_page() {
    for (int i = 0; i < PageCache_Count(); ++i) {
        const PageCacheEntry& entry = PageCache_Entry(i);
        if (!entry.valid || entry.page != 0) continue;
        auto* surface = static_cast<cairo_surface_t*>(entry.image);
        cairo_surface_flush(surface);
        std::vector<uint32_t> pixels;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < entry.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < entry.width; ++x) pixels.push_back(row[x] & 0xffffff);
        }
        return pixels;
    }
    return {};
}

// An EPS figure that spends 40 ms of the interpreter's time before it
// draws (well above what the cache thinks worth keeping), then
// strokes a frame (whose pen and miters the driver counts generously
// beyond the box), fills its box and a triangle that shows which way it
// is turned, in the colour it is given ("" for the colour it is drawn in).
void write_figure(const std::string& path, const std::string& colour, time_t time = 1700000000) {
    std::ofstream(path) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 60 40\n"
                           "usertime 40 add { usertime 1 index ge { exit } if } loop pop\n"
                        << colour
                        << " 2 2 56 36 rectstroke 0 0 60 40 rectfill"
                           " 1 setgray 5 5 moveto 40 10 lineto 8 30 lineto closepath fill\n";
    // One time for every version: only the contents tell them apart.
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class PreviewFigureCacheTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        folder = home() + "/imagecache";
        setenv("Imagecache", folder.c_str(), 1);
        // An index left by an earlier case of this process is emptied.
        empty_image_cache(folder);
        Preview_Use_Image_Cache();
        PageCache_SetBudget(40000000);
    }
    void TearDown() override {
        PageCache_Clear();
        PageCache_SetBudget(0);
        ImageCache_Shutdown();
        unsetenv("Imagecache");
        set_zoom(1);
        PreviewWindowTest::TearDown();
    }
    void set_zoom(float zoom) {
        Preview.slide.zoom = zoom;
        Update_Slide_Size(&Preview.slide, Preview.page_pt);
    }
    // The first page drawn anew into the page cache.
    std::vector<uint32_t> draw_page() {
        PageCache_Clear();
        painted(view);
        return cached_page();
    }
    std::string folder;
};

TEST_F(PreviewFigureCacheTest, ASlowFigureOfACachedPageIsKeptAsAPicture) {
    // A figure as the prolog hands one to the cache: the corners of a box
    // round it in device space, with room for the pixels its edges set,
    // its source file, and a drawing that takes a fifth of a second
    // of the interpreter's time, far above what the cache thinks worth
    // keeping.
    const std::string source = home() + "/slow.eps";
    write_figure(source, "");
    const std::string dvi = latex(
        "slowfigure", "\\documentclass{article}\\pagestyle{empty}\\begin{document}A\\special{\" "
                      "-4 -4 transform 76 -4 transform 76 76 transform -4 76 transform (slow) (" + source + ") "
                      "{ usertime 200 add { usertime 1 index ge { exit } if } loop pop "
                      "0 0 1 setrgbcolor 0 0 72 72 rectfill } .exec2cache}\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    painted(view);
    EXPECT_TRUE(std::filesystem::exists(folder + "/image0.bmp")) << "the figure was not kept";
}

// Figures of \includegraphics: as they are, turned and scaled, drawn twice
// at one place (the second over the first: the first's picture, made over
// the bare page, does not stand in), hanging over the page's left edge,
// and painting far beyond their bounding box.
// Each is drawn at several zooms with the cache empty; then, one zoom
// after the other with the cache kept, each page is drawn, its figures
// are changed on disk without a sign in their time or size, and the page
// is drawn again: the pictures kept give the first drawing's pixels
// exactly, and at no zoom does a picture of another zoom, turn or
// backdrop stand in. Changed with a later time, they are drawn anew. A figure partly off the page or beyond its box is drawn each time,
// never kept.
TEST_F(PreviewFigureCacheTest, IncludedFiguresAreKeptAndGiveTheirOwnPixels) {
    const std::string plain = home() + "/plainfig.eps", turned = home() + "/turnedfig.eps",
                      ink = home() + "/inkfig.eps", outside = home() + "/outsidefig.eps",
                      spilling = home() + "/spillfig.eps";
    auto write_all = [&](const std::string& colour, time_t time = 1700000000) {
        write_figure(plain, colour.empty() ? "0 0 1 setrgbcolor" : colour, time);
        write_figure(turned, colour.empty() ? "0 1 0 setrgbcolor" : colour, time);
        write_figure(ink, colour.empty() ? "0 pop 0 pop 0 pop" : colour, time);
        write_figure(outside, "0.5 0 0.5 setrgbcolor");
        write_figure(spilling, "0 0 0 setrgbcolor 8 setlinewidth -20 -20 100 80 rectstroke");
    };
    write_all("");
    const std::string dvi = latex(
        "includedfigures",
        "\\documentclass{article}\\usepackage{graphicx}\\pagestyle{empty}\\begin{document}\n"
        "\\noindent\\includegraphics{" + plain + "}\\par\n"
        "\\noindent\\includegraphics[angle=30,scale=0.7]{" + turned + "}\\par\n"
        "\\noindent\\includegraphics{" + ink + "}\\llap{\\includegraphics{" + ink + "}}\\par\n"
        "\\noindent\\hspace*{-2.2in}\\includegraphics{" + outside + "}\\par\\vspace{30pt}\n"
        "\\noindent\\hspace*{1in}\\includegraphics{" + spilling + "}\\par\n"
        "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const float zooms[] = {1.0f, 0.75f, 1.3f};
    std::vector<std::vector<uint32_t>> uncached;
    show(dvi, 0, 0);
    for (const float zoom : zooms) {
        empty_image_cache(folder);
        set_zoom(zoom);
        uncached.push_back(draw_page());
        ASSERT_FALSE(uncached.back().empty()) << "zoom " << zoom << ": the page was not cached";
    }
    empty_image_cache(folder);
    for (std::size_t i = 0; i < std::size(zooms); ++i) {
        SCOPED_TRACE("zoom " + std::to_string(zooms[i]));
        write_all("");
        set_zoom(zooms[i]);
        const int before = pictures_kept(folder);
        EXPECT_TRUE(draw_page() == uncached[i]) << "a picture kept at another zoom, turn or backdrop stood in";
        // The plain figure, the turned one and both drawings of the other.
        EXPECT_EQ(pictures_kept(folder) - before, 4);
        write_all("1 1 0 setrgbcolor");
        EXPECT_TRUE(draw_page() == uncached[i]) << "the kept pictures differ from the figures' own drawing";
    }
    // Figures rewritten later show as they are now.
    write_all("1 0 0 setrgbcolor", 1700000100);
    const std::vector<uint32_t> after_change = draw_page();
    EXPECT_FALSE(after_change == uncached.back());
    empty_image_cache(folder);
    EXPECT_TRUE(draw_page() == after_change) << "a picture of the figures before they changed stood in";
}

// Figures as drawing programs make them (pst-poker's cards, each run by a
// figure of its own box that spends 40 ms first, so that it is always
// worth keeping): drawn from the cache at two zooms they give the page the
// cards' own pixels.
TEST_F(PreviewFigureCacheTest, CardsFromTheCacheGiveTheirOwnPixels) {
    const std::string folder_of_cards = "/usr/share/texlive/texmf-dist/tex/latex/pst-poker/";
    std::string body;
    for (const char* card : {"King-club-color", "Queen-spade-color", "Jack-spade-color"}) {
        const std::string path = folder_of_cards + card + ".eps";
        std::ifstream in(path);
        std::string line, box;
        while (box.empty() && std::getline(in, line))
            if (line.rfind("%%BoundingBox:", 0) == 0) box = line;
        ASSERT_FALSE(box.empty()) << path;
        const std::string wrapper = home() + "/" + card + ".eps";
        std::ofstream(wrapper) << "%!PS-Adobe-3.0 EPSF-3.0\n" << box
                               << "\nusertime 40 add { usertime 1 index ge { exit } if } loop pop\n(" << path
                               << ") run\n";
        const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        utimensat(AT_FDCWD, wrapper.c_str(), times, 0);
        body += "\\includegraphics[width=0.3\\textwidth]{" + wrapper + "}\n";
    }
    const std::string dvi = latex("cards", "\\documentclass{article}\\usepackage{graphicx}\\pagestyle{empty}"
                                           "\\begin{document}\n" + body + "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    for (const float zoom : {1.0f, 1.5f}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        set_zoom(zoom);
        const int before = pictures_kept(folder);
        const std::vector<uint32_t> drawn = draw_page();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(pictures_kept(folder) - before, 3);
        EXPECT_TRUE(draw_page() == drawn) << "the cards' pictures differ from their drawing";
    }
}

}  // namespace
