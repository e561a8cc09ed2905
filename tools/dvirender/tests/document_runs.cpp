/*
 * Runs programs in the test's home folder and measures the pages they draw. run() starts each
 * process, so latex() and the fixture's check share its PATH, TEXMFVAR and working folder, and
 * latex() can name its source without a path.
 */
#include "tools/dvirender/tests/document_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace document_runs {

namespace ic = pellix::image_compare;

std::string home() { return std::getenv("HOME"); }

Result run(const std::vector<std::string>& argv, std::vector<std::string> env, std::chrono::milliseconds timeout)
{
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // MAKLET_DIR leads PATH, so its programs are found before others of the same name.
    options.extra_env = {"PATH=" + std::string(MAKLET_DIR) + ":" + path, "TEXMFVAR=" + home() + "/texmf-var"};
    options.extra_env.insert(options.extra_env.end(), env.begin(), env.end());
    const auto r = pellix::platform::run_command(argv, timeout, options);
    return {r.exit_code, r.output};
}

std::string latex(const std::string& name, const std::string& body, const std::string& options)
{
    // The temporary stream closes at the end of this statement, so the source is complete before
    // latex starts.
    std::ofstream(home() + "/" + name + ".tex")
        << "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\n" << body << "\n\\end{document}\n";
    std::vector<std::string> argv = {"latex", "-interaction=nonstopmode"};
    if (!options.empty())
        argv.push_back(options);
    argv.push_back(name + ".tex");
    const Result r = run(argv);
    // A failed run is recorded but does not stop here: the path is still returned, perhaps naming
    // no file.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return home() + "/" + name + ".dvi";
}

double ink_of_png(const std::string& png)
{
    ic::Image image;
    std::string error;
    if (!ic::read_png(png, &image, &error))
        return -1;
    return ic::ink_coverage(image, 250);
}

// Set once before the suite's first test, so a test that changes the limit must put it back.
void DocumentTest::SetUpTestSuite() { LKDetValue("PostScript", "ContentTimeLimit", "2"); }

void DocumentTest::SetUp()
{
    if (run({"latex", "--version"}).exit_code != 0)
        GTEST_SKIP() << "needs latex";
}

}  // namespace document_runs
