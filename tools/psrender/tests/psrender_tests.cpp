// psrender's command line: the page size in pixels from -r and -g or from
// an EPS file's box, the page or pages picked with -p, the output format by the
// extension, antialiasing only with --aa, and refusals with a usage
// message.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace {

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = home() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

pellix::platform::RunResult psrender(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PSRENDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    return pellix::platform::run_command(argv, std::chrono::minutes(1), capture);
}

ic::Image read(const std::string& path) {
    ic::Image image;
    std::string error;
    EXPECT_TRUE(ic::read_image(path, &image, &error)) << error;
    return image;
}

const char* const DISC = "%!PS\n0 0 1 setrgbcolor 50 50 40 0 360 arc fill showpage\n";

// The page of a file that asks for none is the TeX installation's paper.
TEST(Psrender, SizeFromResolutionAndGeometry) {
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("a5", "148mm", "210mm"));
    const std::string file = write_file("disc.ps", DISC);
    const std::string out = home() + "/disc.png";
    ASSERT_EQ(psrender({"-r", "144", "-g", "200x150", "-o", out, file}).exit_code, 0);
    ic::Image image = read(out);
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 150);
    // The origin is at the bottom left: the disc's centre (50, 50) points
    // at 144 dpi is pixel (100, 150 - 100).
    EXPECT_EQ(image.at(100, 50), (ic::Rgb{0, 0, 255}));
    EXPECT_EQ(image.at(100, 140), (ic::Rgb{255, 255, 255}));
    // Without -g: the installation's A5 at the resolution, gs's way of
    // writing -r.
    ASSERT_EQ(psrender({"-r36", "-o", out, file}).exit_code, 0);
    image = read(out);
    EXPECT_EQ(image.width, 210);
    EXPECT_EQ(image.height, 298);
}

TEST(Psrender, EpsPageIsItsBoundingBox) {
    const std::string file = write_file("box.eps",
                                        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 200 172 236\n%%EndComments\n"
                                        "1 0 0 setrgbcolor 100 200 moveto 172 200 lineto 172 236 lineto 100 236 lineto "
                                        "closepath fill\n");
    const std::string out = home() + "/box.ppm";
    ASSERT_EQ(psrender({"-r", "72", "-o", out, file}).exit_code, 0);
    const ic::Image image = read(out);
    EXPECT_EQ(image.width, 72);
    EXPECT_EQ(image.height, 36);
    EXPECT_EQ(image.at(1, 1), (ic::Rgb{255, 0, 0}));
    EXPECT_EQ(image.at(70, 34), (ic::Rgb{255, 0, 0}));
}

// Only the file's own box counts: a document it embeds (a figure placed
// in a page layout, %%BeginDocument ... %%EndDocument) has its own, which
// may come first as the finer one or as the box given at the end.
TEST(Psrender, EmbeddedDocumentsKeepTheirBoxes) {
    const std::string embedded = "%%BeginDocument: inner.eps\n%!PS-Adobe-3.0 EPSF-3.0\n"
                                 "%%HiResBoundingBox: 0 0 20.5 10.5\n%%BoundingBox: 0 0 21 11\n"
                                 "%%BeginDocument: innermost.eps\n%%BoundingBox: 0 0 5 5\n%%EndDocument\n"
                                 "%%Trailer\n%%BoundingBox: 0 0 22 12\n%%EndDocument\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"outer-first.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n%%EndComments\n" + embedded},
        {"outer-atend.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n" + embedded +
                                "%%Trailer\n%%BoundingBox: 0 0 72 36\n"},
    };
    for (const auto& c : cases) {
        const std::string file = write_file(c.name, c.text + "0 0 1 setrgbcolor 0 0 72 36 rectfill\n");
        const std::string out = home() + "/embedded.ppm";
        ASSERT_EQ(psrender({"-r", "72", "-o", out, file}).exit_code, 0) << c.name;
        const ic::Image image = read(out);
        EXPECT_EQ(image.width, 72) << c.name;
        EXPECT_EQ(image.height, 36) << c.name;
    }
}

// A page size the file asks for is bounded: a bounding box of a
// kilometre, or one whose pixels take more than the content memory limit
// (256 MB unless set), is reported and the page is drawn on the
// installation's paper (here US Letter) rather than allocated;
// setpagedevice keeps the page psrender draws.
TEST(Psrender, PageSizesTheFileAsksForAreBounded) {
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
    const struct {
        const char* name;
        const char* head;
        const char* report;
    } cases[] = {
        {"km.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 2834645 2834645\n", "200 inches a side"},
        {"memory.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%HiResBoundingBox: 0 0 14328 14328\n",
         "takes more memory than the limit of 256 MB"},
        {"pagedevice.ps", "%!PS\n<< /PageSize [2834645 2834645] >> setpagedevice\n", nullptr},
    };
    for (const auto& c : cases) {
        const std::string file = write_file(c.name, std::string(c.head) + "0 0 1 setrgbcolor 50 50 40 0 360 arc fill\n");
        const std::string out = home() + "/bounded.png";
        std::filesystem::remove(out);
        const auto r = psrender({"-o", out, file});
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.output;
        if (c.report) {
            EXPECT_NE(r.output.find(c.report), std::string::npos) << c.name << ": " << r.output;
            EXPECT_NE(r.output.find("the page is drawn on the installation's paper"), std::string::npos) << c.name << ": " << r.output;
        }
        const ic::Image image = read(out);
        EXPECT_EQ(image.width, 612) << c.name;
        EXPECT_EQ(image.height, 792) << c.name;
        EXPECT_EQ(image.at(50, 792 - 50), (ic::Rgb{0, 0, 255})) << c.name;
    }
}

// The page size a file asks for is its page, as on gs's devices: through
// setpagedevice (dvips's "-t a4" writes it), or its %%DocumentMedia; -g
// keeps the page the command line gave, and a file that is not EPS is
// drawn on a page.
TEST(Psrender, PageSizeTheFileAsksFor) {
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
    const char* const corners = "0 0 1 setrgbcolor 0 0 10 10 rectfill 585 832 10 10 rectfill showpage\n";
    const struct {
        const char* name;
        const char* head;
        std::vector<std::string> args;
        int width, height;
    } cases[] = {
        {"setpagedevice.ps", "%!PS\n<< /PageSize [595 842] >> setpagedevice\n", {}, 595, 842},
        {"dvips-a4.ps", "%!PS\n/setpagedevice where { pop << /PageSize [595 842] >> setpagedevice } if\n", {}, 595,
         842},
        {"media.ps", "%!PS-Adobe-3.0\n%%DocumentMedia: a4 595 842 0 () ()\n%%EndComments\n", {}, 595, 842},
        {"fixed.ps", "%!PS\n<< /PageSize [595 842] >> setpagedevice\n", {"-g", "612x792"}, 612, 792},
        // A bounding box without "EPSF" on the first line is no EPS file:
        // gs -dEPSCrop draws it as a page too.
        {"box-no-eps.ps", "%!PS-Adobe-2.0\n%%BoundingBox: 100 100 200 150\n", {}, 612, 792},
    };
    for (const auto& c : cases) {
        const std::string file = write_file(c.name, std::string(c.head) + corners);
        const std::string out = home() + "/asked.png";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", out, file});
        const auto r = psrender(args);
        ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.output;
        const ic::Image image = read(out);
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
        EXPECT_EQ(image.at(2, image.height - 3), (ic::Rgb{0, 0, 255})) << c.name;
        if (c.width == 595) {
            EXPECT_EQ(image.at(590, 5), (ic::Rgb{0, 0, 255})) << c.name;
        }
    }
}

TEST(Psrender, DosEpsRunsItsPostScriptSection) {
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n"
                           "0 0 1 setrgbcolor 0 0 moveto 40 0 lineto 40 20 lineto 0 20 lineto closepath fill\n";
    // The binary header: magic, then the section's offset and length
    // (little-endian), then the preview fields; a binary preview follows.
    std::string file(30, '\0');
    const unsigned char magic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
    for (int i = 0; i < 4; ++i) file[i] = static_cast<char>(magic[i]);
    file[4] = 30;
    file[8] = static_cast<char>(ps.size());
    file += ps;
    const char preview[] = "\x01\x02 showpage } broken preview \xff";
    file.append(preview, sizeof preview - 1);
    const std::string path = write_file("dos.eps", file);
    const std::string out = home() + "/dos.png";
    const auto r = psrender({"-r", "72", "-o", out, path});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const ic::Image image = read(out);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 20);
    EXPECT_EQ(image.at(20, 10), (ic::Rgb{0, 0, 255}));
}

TEST(Psrender, PagePickedByNumber) {
    const std::string file = write_file("pages.ps",
                                        "%!PS\n1 0 0 setrgbcolor 0 0 moveto 100 0 lineto 100 100 lineto fill showpage\n"
                                        "0 1 0 setrgbcolor 0 0 moveto 100 0 lineto 100 100 lineto fill showpage\n");
    const std::string out = home() + "/pages.png";
    ASSERT_EQ(psrender({"-g", "100x100", "-p", "2", "-o", out, file}).exit_code, 0);
    EXPECT_EQ(read(out).at(90, 50), (ic::Rgb{0, 255, 0}));
    ASSERT_EQ(psrender({"-g", "100x100", "-o", out, file}).exit_code, 0);
    EXPECT_EQ(read(out).at(90, 50), (ic::Rgb{255, 0, 0}));
    const auto missing = psrender({"-g", "100x100", "-p", "5", "-o", out, file});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("has no page 5"), std::string::npos) << missing.output;
}

TEST(Psrender, PageRangesWriteOneFilePerPage) {
    const std::string file = write_file("three.ps",
                                        "%!PS\n1 0 0 setrgbcolor 0 0 100 100 rectfill showpage\n"
                                        "0 1 0 setrgbcolor 0 0 100 100 rectfill showpage\n"
                                        "0 0 1 setrgbcolor 0 0 100 100 rectfill showpage\n");
    const ic::Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    struct Case {
        const char* pages;
        int first, last;
    } cases[] = {{"all", 1, 3}, {"2-3", 2, 3}, {"1-1", 1, 1}};
    for (const Case& c : cases) {
        const std::string folder = home() + "/range-" + c.pages;
        std::filesystem::create_directories(folder);
        const auto r = psrender({"-g", "20x20", "-p", c.pages, "-o", folder + "/page-%d.ppm", file});
        ASSERT_EQ(r.exit_code, 0) << c.pages << ": " << r.output;
        for (int page = 1; page <= 3; ++page) {
            const std::string out = folder + "/page-" + std::to_string(page) + ".ppm";
            const bool wanted = page >= c.first && page <= c.last;
            ASSERT_EQ(std::filesystem::exists(out), wanted) << c.pages << " " << out;
            if (wanted) {
                EXPECT_EQ(read(out).at(10, 10), colours[page - 1]) << c.pages << " " << out;
            }
        }
    }
    const auto beyond = psrender({"-g", "20x20", "-p", "2-4", "-o", home() + "/beyond-%d.ppm", file});
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE(beyond.output.find("has no page 4"), std::string::npos) << beyond.output;
}

TEST(Psrender, AntialiasingOnlyWhenAsked) {
    const std::string file = write_file("aa.ps", DISC);
    auto colours = [&](const std::vector<std::string>& extra) {
        const std::string out = home() + "/aa.png";
        std::vector<std::string> args{"-g", "100x100", "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(file);
        EXPECT_EQ(psrender(args).exit_code, 0);
        std::set<std::tuple<int, int, int>> seen;
        for (const ic::Rgb& p : read(out).pixels) seen.insert({p.r, p.g, p.b});
        return seen.size();
    };
    EXPECT_EQ(colours({}), 2u);
    EXPECT_GT(colours({"--aa"}), 2u);
}

TEST(Psrender, ErrorsInTheFileFailTheRun) {
    const std::string file = write_file("bad.ps", "%!PS\nnosuchoperator\n");
    const auto r = psrender({"-o", home() + "/bad.png", file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("undefined"), std::string::npos) << r.output;
}

// The figures of TeX Live's documentation, xfig's among them: their prolog
// ends with "/rs {restore} bind def" defined after the save it restores.
TEST(Psrender, TexLiveDocumentationFiguresRender) {
    int rendered = 0;
    for (const char* name : {"fonts/fontinst/manual/roadmap.eps.gz", "dvipdfm/transistor.eps.gz",
                             "dvipdfm/something.eps.gz", "pdftex/samplepdftex/pic.eps.gz"}) {
        const std::string packed = std::string("/usr/share/doc/texlive-doc/") + name;
        if (!std::filesystem::exists(packed)) continue;
        pellix::platform::ProcessOptions capture;
        capture.capture_output = true;
        const auto unpacked = pellix::platform::run_command({"gzip", "-dc", packed}, std::chrono::minutes(1), capture);
        ASSERT_EQ(unpacked.exit_code, 0) << packed;
        const std::string file = write_file("figure.eps", unpacked.output);
        const std::string out = home() + "/figure.png";
        const auto r = psrender({"-r", "36", "-o", out, file});
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.output;
        ic::Image image = read(out);
        bool inked = false;
        for (int y = 0; y < image.height && !inked; ++y)
            for (int x = 0; x < image.width && !inked; ++x) inked = image.at(x, y) != ic::Rgb{255, 255, 255};
        EXPECT_TRUE(inked) << name << " rendered a blank page";
        ++rendered;
    }
    if (rendered == 0) GTEST_SKIP() << "TeX Live's documentation is not installed";
}

TEST(Psrender, FilesRunSafe) {
    const std::string victim = write_file("keep.txt", "precious\n");
    const std::string file = write_file("evil.ps", "%!PS\n(" + victim + ") deletefile\n");
    const auto r = psrender({"-o", home() + "/evil.png", file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("invalidaccess"), std::string::npos) << r.output;
    std::ifstream kept(victim);
    std::string line;
    EXPECT_TRUE(std::getline(kept, line));
    EXPECT_EQ(line, "precious");
}

TEST(Psrender, QuitEndsTheFileAndKeepsThePage) {
    const std::string file = write_file("quit.ps", std::string(DISC).replace(std::string(DISC).find("showpage"), 8, "quit"));
    const std::string out = home() + "/quit.png";
    ASSERT_EQ(psrender({"-g", "100x100", "-o", out, file}).exit_code, 0);
    EXPECT_EQ(read(out).at(50, 50), (ic::Rgb{0, 0, 255}));
}

// Images whose operands claim more memory than document content may take
// (256 MB unless set) are refused with a PostScript error before a byte of
// their data is read or their size is allocated: the program stays far
// below the limit (it held the whole claim, 450 MB to 1.2 GB, and drew or
// dropped the image). An image within the limit, 48 MB of rows, is drawn.
TEST(Psrender, ImagesBeyondTheMemoryLimitAreRefusedBeforeTheirData) {
    const struct {
        const char* name;
        const char* image;
        const char* error;
    } cases[] = {
        {"image", "60000 60000 1 [60000 0 0 60000 0 0] currentfile image", "/VMerror in --image--"},
        {"imagemask", "60000 60000 true [60000 0 0 60000 0 0] currentfile imagemask", "/VMerror in --imagemask--"},
        {"colorimage", "12000 12000 8 [12000 0 0 12000 0 0] currentfile false 3 colorimage",
         "/VMerror in --colorimage--"},
        // One bit per sample, handed on as a byte per sample.
        {"colorimage-1bit", "20000 20000 1 [20000 0 0 20000 0 0] currentfile false 3 colorimage",
         "/VMerror in --colorimage--"},
        {"dictionary",
         "<< /ImageType 1 /Width 60000 /Height 60000 /BitsPerComponent 1 /Decode [0 1] "
         "/ImageMatrix [60000 0 0 60000 0 0] /DataSource currentfile >> image",
         "/VMerror in --image--"},
    };
    for (const auto& c : cases) {
        const std::string file =
            write_file(std::string(c.name) + "-huge.ps", std::string("%!PS\n500 500 scale ") + c.image + "\nabcdef\n");
        const auto r = psrender({"-r", "36", "-o", home() + "/huge.png", file});
        EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find("asks for more memory than the limit of 256 MB"), std::string::npos)
            << c.name << ": " << r.output;
    }
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 256L * 1024) << "kilobytes held by the largest run";

    const std::string large = write_file(
        "large-image.ps",
        "%!PS\n/row 12000 string def\n"
        "0 1 3999 { /x exch def row x 3 mul 255 put row x 3 mul 1 add 0 put row x 3 mul 2 add 128 put } for\n"
        "0 0 translate 100 100 scale 4000 4000 8 [4000 0 0 4000 0 0] { row } false 3 colorimage showpage\n");
    const std::string out = home() + "/large-image.png";
    const auto r = psrender({"-r", "72", "-g", "100x100", "-o", out, large});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read(out).at(50, 50), (ic::Rgb{255, 0, 128}));
}

TEST(Psrender, CommandLinesItRefuses) {
    const std::string file = write_file("ok.ps", DISC);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{file}, {"-o", home() + "/x.png"}, {"-o", home() + "/x.tiff", file},
          {"-r", "0", "-o", home() + "/x.png", file}, {"-g", "100", "-o", home() + "/x.png", file},
          {"-p", "0", "-o", home() + "/x.png", file}, {"--frobnicate", "-o", home() + "/x.png", file},
          // Several pages need "%d" in the output's name.
          {"-p", "all", "-o", home() + "/x.png", file}, {"-p", "1-2", "-o", home() + "/x.png", file},
          {"-p", "3-2", "-o", home() + "/x%d.png", file}, {"-p", "1-", "-o", home() + "/x%d.png", file},
          {"-p", "-2", "-o", home() + "/x%d.png", file}}) {
        const auto r = psrender(args);
        EXPECT_EQ(r.exit_code, 2) << r.output;
        EXPECT_NE(r.output.find("psrender"), std::string::npos) << r.output;
    }
    EXPECT_EQ(psrender({"-o", home() + "/x.png", home() + "/no-such-file.ps"}).exit_code, 1);
}

}  // namespace
