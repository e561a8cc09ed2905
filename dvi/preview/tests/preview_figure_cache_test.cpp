// The window's paint into the page cache gives the rendered-image cache
// the context it draws on: a slow figure of a page kept in the page cache
// is kept as a picture.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dvi/preview/page_cache.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "graphics/cache/image_cache.h"
#include "lokadis/lokadis.h"

namespace {

class PreviewFigureCacheTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        folder = home() + "/imagecache";
        std::filesystem::remove_all(folder);
        setenv("Imagecache", folder.c_str(), 1);
        // An index left by an earlier case of this process is emptied.
        void* index = nullptr;
        int size = 0;
        if (LKDImageCacheIndexPool(&index, &size) == 1 && index) std::memset(index, 0, static_cast<size_t>(size));
        Preview_Use_Image_Cache();
        PageCache_SetBudget(20000000);
    }
    void TearDown() override {
        PageCache_Clear();
        PageCache_SetBudget(0);
        ImageCache_Shutdown();
        unsetenv("Imagecache");
        PreviewWindowTest::TearDown();
    }
    std::string folder;
};

TEST_F(PreviewFigureCacheTest, ASlowFigureOfACachedPageIsKeptAsAPicture) {
    // A figure as the prolog hands one to the cache: its corners in device
    // space, its source file, and a drawing that takes a fifth of a second
    // of the interpreter's time, far above what the cache thinks worth
    // keeping.
    const std::string source = home() + "/slow.eps";
    std::ofstream(source) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n";
    const std::string dvi = latex(
        "slowfigure", "\\documentclass{article}\\pagestyle{empty}\\begin{document}A\\special{\" "
                      "0 0 transform 72 0 transform 72 72 transform 0 72 transform (slow) (" + source + ") "
                      "{ usertime 200 add { usertime 1 index ge { exit } if } loop pop "
                      "0 0 1 setrgbcolor 0 0 72 72 rectfill } .exec2cache}\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    painted(view);
    EXPECT_TRUE(std::filesystem::exists(folder + "/image0.bmp")) << "the figure was not kept";
}

}  // namespace
