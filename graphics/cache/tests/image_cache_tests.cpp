// The shared image cache and the figure cache driven through the
// interpreter on a cached page: what is kept, what is restored, what is
// refused, and damaged files and indexes met on the way. Other processes
// are played by the worker program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "graphics/cache/image_cache.h"
#include "graphics/cache/tests/cache_page.h"
#include "graphics/tests/graphics_kernel.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/safe_mode.h"
#include "build_paths.h"

using namespace gtest_graphics;
using namespace cache_tests;

namespace {

constexpr uint32_t BLUE = 0x0000ff;
constexpr uint32_t WHITE = 0xffffff;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void set_mtime(const std::string& path, long seconds_from_now) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec += seconds_from_now;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

int runs() {
    const PSObject* o = PS_lookup(PS_userdict, PS_intern("runs", 0));
    return o && PS_typeof(*o) == PS_INTEGER ? o->value.integer : -1;
}

class ImageCacheTest : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        // Each case starts from an empty cache and no runs counted, also
        // when the cases share a process (and so the shared store's index).
        folder = std::string(std::getenv("HOME")) + "/imagecache";
        std::filesystem::remove_all(folder);
        void* index_area = nullptr;
        int index_size = 0;
        if (LKDImageCacheIndexPool(&index_area, &index_size) == 1 && index_area)
            std::memset(index_area, 0, static_cast<size_t>(index_size));
        RunPS("userdict /runs 0 put");
        setenv("Imagecache", folder.c_str(), 1);
        source = std::string(std::getenv("HOME")) + "/figure.eps";
        std::ofstream(source) << "%!PS\n";
        set_mtime(source, -100);
        page = std::make_unique<CachePage>();
        ASSERT_TRUE(page->ready());
    }
    void TearDown() override {
        page.reset();
        ImageCache_Shutdown();
        GraphicsKernel::TearDown();
    }
    int32_t Draw(const std::string& key, int ms) {
        page->clear();
        return RunPS(Exec2Cache(key, source, SlowSquare(ms)).c_str());
    }
    std::string folder, source;
    std::unique_ptr<CachePage> page;
};

TEST_F(ImageCacheTest, SlowFigureIsStoredAndRestoredWithoutRunningAgain) {
    ASSERT_EQ(Draw("fig1", 30), 0);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(page->pixel(50, 150), BLUE);
    const uint64_t drawn = page->digest();
    ASSERT_TRUE(exists(folder + "/image0.bmp"));
    EXPECT_TRUE(MessagesContain("CACHE: Image cache is allocated by LKD (New)"));

    ASSERT_EQ(Draw("fig1", 30), 0);
    EXPECT_EQ(runs(), 1) << "the procedure ran although its picture was cached";
    EXPECT_EQ(page->digest(), drawn);
    EXPECT_TRUE(MessagesContain("Image(6+88,106+88) is restored in"));
    EXPECT_TRUE(MessagesContain("from cache: image0.bmp"));
}

// The time the cache measured for the last drawing ("Draw=N" of its
// report), -1 without a report.
long reported_draw_ms() {
    const auto& messages = Messages();
    for (auto line = messages.rbegin(); line != messages.rend(); ++line) {
        const std::size_t at = line->find("Draw=");
        if (line->find("Processing image(") != std::string::npos && at != std::string::npos)
            return std::strtol(line->c_str() + at + 5, nullptr, 10);
    }
    return -1;
}

TEST_F(ImageCacheTest, FastFigureIsNeverStored) {
    // What counts as fast is the cache's own measure (16 ms): a machine too
    // busy to draw the square within it shows nothing of this case.
    constexpr long kStoredAbove = 16;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Draw("quick", 0), 0);
        if (reported_draw_ms() > kStoredAbove) GTEST_SKIP() << "the square took " << reported_draw_ms() << " ms";
    }
    EXPECT_EQ(runs(), 2);
    EXPECT_FALSE(exists(folder + "/image0.bmp"));
}

TEST_F(ImageCacheTest, NewerSourceDiscardsThePicture) {
    ASSERT_EQ(Draw("fig", 30), 0);
    ASSERT_TRUE(exists(folder + "/image0.bmp"));
    set_mtime(source, 100);
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(MessagesContain("Updating out of date Cache for file: " + source));
    EXPECT_EQ(page->pixel(50, 150), BLUE);
}

// Corners are kept relative to the picture's top left, so the same
// figure placed elsewhere is found again; its shape may differ by one
// pixel, not by two.
TEST_F(ImageCacheTest, ShapeKeyAndSourceDecideTheMatch) {
    ASSERT_EQ(Draw("fig", 30), 0);
    auto wider = [&](const char* key, int by) {
        page->clear();
        const std::string right = std::to_string(94 + by);
        return RunPS(("6 6 transform " + right + " 6 transform " + right + " 94 transform 6 94 transform (" +
                      key + ") (" + source + ") " + SlowSquare(0) + " .exec2cache")
                         .c_str());
    };
    ASSERT_EQ(wider("fig", 1), 0);
    EXPECT_EQ(runs(), 1) << "one pixel wider still matches";
    ASSERT_EQ(wider("fig", 2), 0);
    EXPECT_EQ(runs(), 2) << "two pixels wider must miss";
    // Over the same backdrop: the picture holds what was under it.
    page->clear();
    ASSERT_EQ(RunPS(("50 50 transform 138 50 transform 138 138 transform 50 138 transform (FIG) (" + source +
                     ") " + SlowSquare(0) + " .exec2cache")
                        .c_str()),
              0);
    EXPECT_EQ(runs(), 2) << "moved, with the key in other case, it is still the same picture";
    ASSERT_EQ(Draw("other", 0), 0);
    EXPECT_EQ(runs(), 3);
}

TEST_F(ImageCacheTest, DamagedCacheFileIsReportedAndDrawnAnew) {
    ASSERT_EQ(Draw("fig", 30), 0);
    const std::string file = folder + "/image0.bmp";
    ASSERT_EQ(truncate(file.c_str(), 200), 0);
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(MessagesContain("ERROR: Can't read Cache bits, cache file " + file));
    EXPECT_EQ(page->pixel(50, 150), BLUE);
    // Drawn anew and kept again.
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
}

// Another program may leave anything in the shared index: entries past
// the damage are dropped with a message and the figure is drawn and kept
// again.
TEST_F(ImageCacheTest, DamagedIndexIsCutBackAndRefilled) {
    ASSERT_EQ(Draw("fig", 30), 0);
    void* area = nullptr;
    int size = 0;
    ASSERT_EQ(LKDImageCacheIndexPool(&area, &size), 1);
    uint8_t* first_entry = static_cast<uint8_t*>(area) + 280;
    first_entry[0] = 0xff;  // an entry length far beyond the used bytes
    first_entry[1] = 0xff;
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(MessagesContain("ERROR: Damaged Image Cache Index, entries kept: 0"));
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2) << "stored again after the damage";
}

TEST_F(ImageCacheTest, WithoutACacheFolderFiguresAreDrawnEveryTime) {
    unsetenv("Imagecache");
    ASSERT_EQ(Draw("fig", 30), 0);
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(MessagesContain("ERROR: Can't locate Image Cache Directory: ?<$Imagecache>"));
    EXPECT_EQ(page->pixel(50, 150), BLUE);
}

TEST_F(ImageCacheTest, OutsideThePageIsDrawnButNotKept) {
    ImageCache_ValidRect = {0, 0, 50, 50};
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_TRUE(MessagesContain("INFO: Caching disabled because Image(6+88,106+88) out of page(0..50,0..50)"));
    EXPECT_FALSE(exists(folder + "/image0.bmp"));
}

// A picture holds the pixels that were under the figure: over another
// backdrop the figure is drawn again, and kept for that one too.
TEST_F(ImageCacheTest, PictureStandsInOnlyOverTheSameBackdrop) {
    ASSERT_EQ(Draw("fig", 30), 0);
    page->fill(0x808080);
    ASSERT_EQ(RunPS(Exec2Cache("fig", source, SlowSquare(30)).c_str()), 0);
    EXPECT_EQ(runs(), 2) << "the picture made over a white page stood in over a grey one";
    EXPECT_EQ(page->pixel(8, 150), 0x808080u);
    page->fill(0x808080);
    ASSERT_EQ(RunPS(Exec2Cache("fig", source, SlowSquare(30)).c_str()), 0);
    EXPECT_EQ(runs(), 2) << "the picture made over the grey page was not kept";
    EXPECT_EQ(page->pixel(8, 150), 0x808080u);
}

// A file whose time is this second may change again within it; its
// picture would then pass for the new one.
TEST_F(ImageCacheTest, SourceDatedNowOrAheadIsNotKept) {
    set_mtime(source, 30);
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_TRUE(MessagesContain("INFO: Caching disabled because the source changed within the last second: " + source));
    EXPECT_FALSE(exists(folder + "/image0.bmp"));
}

// A picture copied later would lack what the drawing painted outside the
// box it was given.
TEST_F(ImageCacheTest, PaintingOutsideTheBoxIsDrawnButNotKept) {
    page->clear();
    ASSERT_EQ(RunPS(("/runs 0 def 20 20 transform 80 20 transform 80 80 transform 20 80 transform (inside) (" + source +
                     ") " + SlowSquare(30) + " .exec2cache")
                        .c_str()),
              0);
    EXPECT_TRUE(MessagesContain("INFO: Caching disabled because Image(20+60,120+60) painted outside its box"));
    EXPECT_FALSE(exists(folder + "/image0.bmp"));
    EXPECT_EQ(page->pixel(15, 150), BLUE);
}

TEST_F(ImageCacheTest, WithoutCachingTheProcedureJustRuns) {
    ImageCache_Caching = 0;
    ASSERT_EQ(Draw("fig", 30), 0);
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_FALSE(exists(folder));
}

TEST_F(ImageCacheTest, ProcedureErrorIsTheOperatorsError) {
    page->clear();
    EXPECT_NE(RunPS(Exec2Cache("bad", source, "{ usertime 30 add { usertime 1 index ge { exit } if } loop pop"
                                              " 1 0 div }")
                        .c_str()),
              0);
    EXPECT_EQ(LastErrorName(), "undefinedresult");
    EXPECT_FALSE(exists(folder + "/image0.bmp"));
}

struct OperandCase {
    const char* name;
    const char* text;
    const char* error;
};

class CacheOperands : public ImageCacheTest, public ::testing::WithParamInterface<OperandCase> {};

TEST_P(CacheOperands, BadOperandsRaiseErrors) {
    EXPECT_NE(RunPS(GetParam().text), 0);
    EXPECT_EQ(LastErrorName(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CacheOperands,
    ::testing::Values(OperandCase{"Exec2Empty", "(k) (s) {} .exec2cache", "stackunderflow"},
                      OperandCase{"Exec2NoProc", "1 2 3 4 5 6 7 8 (k) (s) 5 .exec2cache", "typecheck"},
                      OperandCase{"Exec2KeyName", "1 2 3 4 5 6 7 8 /k (s) {} .exec2cache", "typecheck"},
                      OperandCase{"Exec2Corner", "1 2 3 4 5 6 7 (x) (k) (s) {} .exec2cache", "typecheck"},
                      OperandCase{"Exec4Empty", "(n) {} .exec4cache", "stackunderflow"},
                      OperandCase{"Exec4Name", "1 2 3 4 /n {} .exec4cache", "typecheck"}),
    [](const auto& info) { return std::string(info.param.name); });

// ".exec4cache" with a file beside the figure and with the memory list.
class FigureCacheTest : public ImageCacheTest {
protected:
    int32_t Draw4(const std::string& name, int ms) {
        page->clear();
        return RunPS(("/runs where { pop } { /runs 0 def } ifelse 10 10 transform 90 90 transform (" + name + ") " +
                      SlowSquare(ms) + " .exec4cache")
                         .c_str());
    }
};

// The figure files of the cache folder, by name.
std::vector<std::string> figure_files(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.path().filename().string().rfind("figure-", 0) == 0) names.push_back(item.path().string());
    return names;
}

// The name the prolog gives is a key: the file is the cache folder's,
// named by the key's digest, and the source beside the name decides
// whether it is out of date.
TEST_F(FigureCacheTest, FileInTheCacheFolderIsWrittenAndRestored) {
    const std::string name = source + ".Preview.bmp";
    ASSERT_EQ(Draw4(name, 0), 0);
    ASSERT_EQ(figure_files(folder).size(), 1u);
    const std::string file = figure_files(folder)[0];
    EXPECT_EQ(file.size(), folder.size() + std::string("/figure-.bmp").size() + 64) << file;
    EXPECT_TRUE(MessagesContain("INFO: Image is saved into cache file: " + file));
    EXPECT_TRUE(MessagesContain("INFO: Cache Image Source: " + source));
    EXPECT_FALSE(exists(name));
    ASSERT_EQ(Draw4(name, 0), 0);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(page->pixel(50, 150), BLUE);
    EXPECT_EQ(page->pixel(95, 150), WHITE);
    set_mtime(source, 100);
    ASSERT_EQ(Draw4(name, 0), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(MessagesContain("INFO: Cache rejected because of Cache is out of date"));
}

// A name that is a path outside the cache (a user's key file) is only a
// key: nothing is written or read there, whether or not the safe mode is on.
TEST_F(FigureCacheTest, ANameIsNeverThePathWrittenOrRead) {
    const std::string keys = std::string(std::getenv("HOME")) + "/.ssh/authorized_keys";
    std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/.ssh");
    std::ofstream(keys) << "ssh-ed25519 AAAA user\n";
    ASSERT_EQ(Draw4(keys, 0), 0);
    std::ifstream in(keys);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ssh-ed25519 AAAA user");
    EXPECT_EQ(figure_files(folder).size(), 1u);
    EXPECT_FALSE(MessagesContain("INFO: Image is restored"));
}

TEST_F(FigureCacheTest, MemoryListKeepsFigures) {
    ASSERT_EQ(Draw4("*memo", 0), 0);
    EXPECT_TRUE(MessagesContain("INFO: Cache is absent."));
    EXPECT_TRUE(MessagesContain("INFO: Cache Image is sourceless."));
    ASSERT_EQ(Draw4("*MEMO", 0), 0);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(page->pixel(50, 150), BLUE);
}

// Another document neither sees nor replaces the memory list's figures.
TEST_F(FigureCacheTest, MemoryFiguresBelongToTheirDocument) {
    const std::string home = std::getenv("HOME");
    std::filesystem::create_directories(home + "/first");
    std::filesystem::create_directories(home + "/second");
    PS_SafeSetDocumentFolder(home + "/first");
    ASSERT_EQ(Draw4("*shared", 0), 0);
    PS_SafeSetDocumentFolder(home + "/second");
    ASSERT_EQ(Draw4("*shared", 0), 0);
    EXPECT_EQ(runs(), 2);
    PS_SafeSetDocumentFolder("");
}

// A document naming a new figure at every call fills neither the disk nor
// the memory: the figure files keep to the shared cache's file limit, the
// least recently written going first; a picture beyond the size limit or
// the page is drawn and not kept.
TEST_F(FigureCacheTest, FiguresKeepToTheCacheLimits) {
    ASSERT_EQ(LKDetValue("memory", "MaxImageCacheFiles", "8"), 1);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(Draw4("figure" + std::to_string(i), 0), 0);
        EXPECT_LE(figure_files(folder).size(), 8u);
    }
    EXPECT_TRUE(MessagesContain("Removing cache file: "));
    ASSERT_EQ(Draw4("figure11", 0), 0);
    EXPECT_EQ(runs(), 12) << "the newest figure went";

    ImageCache_ValidRect = {0, 0, 50, 50};
    ASSERT_EQ(Draw4("*beyond", 0), 0);
    ASSERT_EQ(Draw4("*beyond", 0), 0);
    EXPECT_EQ(runs(), 14);
    EXPECT_TRUE(MessagesContain("INFO: Caching disabled because Image(10+80,110+80) out of page(0..50,0..50)"));

    ASSERT_EQ(LKDetValue("memory", "MaxImageCacheSize", "8388608"), 1);
    page.reset();
    page = std::make_unique<CachePage>(1800);
    ASSERT_TRUE(page->ready());
    for (const char* name : {"*large", "large"})
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(RunPS((std::string("0 0 transform 1700 1700 transform (") + name + ") " + SlowSquare(0) +
                             " .exec4cache")
                                .c_str()),
                      0);
    EXPECT_EQ(runs(), 18) << "a picture of 8.7 MB was kept";
    EXPECT_TRUE(MessagesContain("WARNING: Image larger than the cache's size limit is not kept: large"));
}

TEST_F(FigureCacheTest, MissingSourceRejectsAndKeepsNothing) {
    const std::string name = std::string(std::getenv("HOME")) + "/absent.eps.Preview.bmp";
    ASSERT_EQ(Draw4(name, 0), 0);
    EXPECT_TRUE(MessagesContain("INFO: Cache rejected because of Not found source"));
    EXPECT_FALSE(exists(name));
    EXPECT_TRUE(figure_files(folder).empty());
}

TEST_F(FigureCacheTest, DamagedFileIsRejectedAndReplaced) {
    const std::string name = source + ".Preview.bmp";
    ASSERT_EQ(Draw4(name, 0), 0);
    ASSERT_EQ(figure_files(folder).size(), 1u);
    std::ofstream(figure_files(folder)[0]) << "BM this is no bitmap at all";
    ASSERT_EQ(Draw4(name, 0), 0);
    EXPECT_TRUE(MessagesContain("INFO: Cache rejected because of No read BITMAPINFO"));
    ASSERT_EQ(Draw4(name, 0), 0);
    EXPECT_EQ(runs(), 2);
}

pellix::platform::ProcessOptions Captured() {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    return options;
}

// Other programs of the suite: the worker, started with the test's own
// runtime folder and environment.
std::string Worker(const std::string& text) {
    auto process = pellix::platform::Process::start({CACHE_WORKER, text}, Captured());
    if (!process) return "cannot start";
    std::string output = process->read_all_output();
    output += "exit " + std::to_string(process->wait()) + "\n";
    return output;
}

bool Has(const std::string& output, const std::string& line) { return output.find(line) != std::string::npos; }

TEST_F(ImageCacheTest, SecondProcessRestoresWithoutRescanning) {
    const std::string draw = Exec2Cache("shared", source, SlowSquare(30));
    const std::string first = Worker(draw);
    ASSERT_TRUE(Has(first, "exit 0")) << first;
    EXPECT_TRUE(Has(first, "runs 1")) << first;
    const std::string second = Worker(draw);
    EXPECT_TRUE(Has(second, "runs 0")) << second;
    EXPECT_TRUE(Has(second, "(Reused)")) << second;
    EXPECT_FALSE(Has(second, "Scan files")) << second;
    auto digest = [](const std::string& out) { return out.substr(out.find("digest")); };
    EXPECT_EQ(digest(first), digest(second));
}

TEST_F(ImageCacheTest, ConcurrentWritersLeaveASoundIndex) {
    auto many = [&](const char* prefix) {
        std::string text;
        // Each over a white page, as the pictures are looked up below.
        for (int i = 0; i < 6; ++i)
            text += "gsave 1 setgray 0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill grestore " +
                    Exec2Cache(std::string(prefix) + std::to_string(i), source, SlowSquare(20)) + " ";
        return text;
    };
    auto a = pellix::platform::Process::start({CACHE_WORKER, many("a")}, Captured());
    auto b = pellix::platform::Process::start({CACHE_WORKER, many("b")}, Captured());
    ASSERT_TRUE(a && b);
    const std::string out_a = a->read_all_output(), out_b = b->read_all_output();
    ASSERT_EQ(a->wait(), 0) << out_a;
    ASSERT_EQ(b->wait(), 0) << out_b;
    // Every one of the twelve pictures is restored here, none drawn again.
    RunPS("/runs 0 def");
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < 6; ++i) ASSERT_EQ(Draw(prefix + std::to_string(i), 0), 0);
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(MessagesContain("Damaged"));
    for (int n = 0; n < 12; ++n) EXPECT_TRUE(exists(folder + "/image" + std::to_string(n) + ".bmp")) << n;
}

TEST_F(ImageCacheTest, FileLimitRemovesTheLeastRecentlyUsed) {
    ASSERT_EQ(LKDetValue("memory", "MaxImageCacheFiles", "8"), 1);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Draw("f" + std::to_string(i), 20), 0);
    ASSERT_EQ(Draw("f0", 0), 0);  // f0 becomes the most recent; f1 the least
    ASSERT_EQ(Draw("f8", 20), 0);
    EXPECT_TRUE(MessagesContain("Removing cache file: " + folder + "/image1.bmp"));
    const int before = runs();
    ASSERT_EQ(Draw("f0", 0), 0);
    ASSERT_EQ(Draw("f1", 0), 0);
    EXPECT_EQ(runs(), before + 1) << "only f1 was dropped";
}

// The folder never holds more than the size limit: a picture larger than
// the limit is drawn, not kept, and the pictures kept before stay.
TEST_F(ImageCacheTest, PictureLargerThanTheSizeLimitIsNotKept) {
    ASSERT_EQ(LKDetValue("memory", "MaxImageCacheSize", "8388608"), 1);
    page.reset();
    page = std::make_unique<CachePage>(1800);
    ASSERT_TRUE(page->ready());
    ASSERT_EQ(Draw("small", 30), 0);
    ASSERT_TRUE(exists(folder + "/image0.bmp"));
    // 1700 x 1700 pixels of 3 bytes: 8.7 MB.
    ASSERT_EQ(RunPS(("0 0 transform 1700 0 transform 1700 1700 transform 0 1700 transform (big) (" + source +
                     ") { usertime 30 add { usertime 1 index ge { exit } if } loop pop 0 0 1 setrgbcolor"
                     " 10 10 moveto 1690 10 lineto 1690 1690 lineto 10 1690 lineto closepath fill } .exec2cache")
                        .c_str()),
              0);
    EXPECT_TRUE(MessagesContain("WARNING: Image larger than the cache's size limit is not kept: " + source));
    EXPECT_FALSE(exists(folder + "/image1.bmp"));
    EXPECT_TRUE(exists(folder + "/image0.bmp"));
    EXPECT_EQ(page->pixel(900, 900), BLUE);
}

TEST_F(ImageCacheTest, UnsoundFilesInTheFolderAreSkippedAtTheScan) {
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/image3.bmp") << "BM a short file header, then nothing";
    std::ofstream(folder + "/image4.bmp") << "";
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_TRUE(MessagesContain("ERROR: 'Can't read BITMAPINFON' in cache file: " + folder + "/image3.bmp"));
    EXPECT_TRUE(MessagesContain("ERROR: 'Can't read BITMAPFILEHEADER' in cache file: " + folder + "/image4.bmp"));
    ASSERT_EQ(Draw("fig", 30), 0);
    EXPECT_EQ(runs(), 1);
}

}  // namespace
