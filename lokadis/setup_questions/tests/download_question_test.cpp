// The box names the file and where it comes from, whatever Lokadis knows.
#include "lokadis/setup_questions/download_question.h"

#include <gtest/gtest.h>

namespace {

using pellix::lokadis_gui::DownloadQuestion;

// Both cases pass the same request, whose part after '+' is pellixdl. The first takes the package
// from its network path; the second has a null path and must take it from the request. Its empty
// mirror must read as "the configured mirror", just as a null one would.
TEST(DownloadQuestion, NamesTheFileThePackageAndTheMirror) {
    const struct {
        const char* network_path;
        const char* mirror;
        const char* expected;
    } cases[] = {
        {":pellixdl:tex/latex/pellixdl/pellixdl.sty", "http://127.0.0.1:8080/m",
         "The file tex/latex/pellixdl/pellixdl.sty is not installed.\n\nDownload the package pellixdl from "
         "http://127.0.0.1:8080/m and install it into your TeX tree?"},
        {nullptr, "",
         "A file that is not installed is needed.\n\nDownload the package pellixdl from the configured mirror and "
         "install it into your TeX tree?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadQuestion(c.network_path, "/i/Update/ls-R.net+pellixdl", c.mirror), c.expected);
}

}  // namespace
