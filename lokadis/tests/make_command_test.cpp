// The make command's argument vector and the names allowed into it.
#include "lokadis/make_command.h"
#include "lokadis/make_names.h"
#include "store_setup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lokadis;
using lokadis::testing::test_root;
using lokadis::testing::write_file;

namespace {

using Words = std::vector<std::string>;

TEST(MakeArgv, PkNamesBecomeMktexpkOptions) {
    // The dpi comes from the name. With no --bdpi or --mfmode in the command, 600 and ljfour are
    // filled in, and --mag is the dpi over the base: 720/600.
    EXPECT_EQ(make_argv({"mktexpk"}, "cmr10.720pk"),
              (Words{"mktexpk", "--dpi", "720", "--bdpi", "600", "--mag", "720/600", "--mfmode", "ljfour", "cmr10"}));
    // Options in the configured command replace the defaults, and the magnification follows the
    // given base: 329/300.
    EXPECT_EQ(make_argv({"/usr/bin/mktexpk", "--mfmode", "cx", "--bdpi", "300"}, "ecrm1000.329pk"),
              (Words{"/usr/bin/mktexpk", "--dpi", "329", "--bdpi", "300", "--mag", "329/300", "--mfmode", "cx",
                     "ecrm1000"}));
    // Not a "<font>.<dpi>pk" name: passed on as it is.
    EXPECT_EQ(make_argv({"mktexpk"}, "cmr10.pk"), (Words{"mktexpk", "cmr10.pk"}));
    // "72x" is not a whole number, so the name is not split.
    EXPECT_EQ(make_argv({"mktexpk"}, "cmr10.72xpk"), (Words{"mktexpk", "cmr10.72xpk"}));
    EXPECT_EQ(make_argv({"mktextfm"}, "cmr10"), (Words{"mktextfm", "cmr10"}));
    EXPECT_EQ(make_argv({"mktexmf", "--verbose"}, "ec/ecrm1000"), (Words{"mktexmf", "--verbose", "ec/ecrm1000"}));
}

TEST(MakeNames, OnlyPlainNamesPass) {
    // Two dots are refused only as a complete path component, which is why "a..b" passes and
    // "a/../b" below does not.
    for (const char* good : {"cmr10", "cmr10.720pk", "a+b-c_d.x", "sub/dir/x.tfm", "x.", "a..b"})
        EXPECT_TRUE(safe_make_name(good)) << good;
    // A leading dash would be read as an option. The other names hold shell characters, blanks or
    // non-ASCII bytes, are absolute, or have an empty, "." or ".." component.
    for (const char* bad : {"", "-rf", "--dpi", "a b", "x;touch /tmp/p", "../x", "a/../b", "a/..", "..", "x\ny",
                            "x\ty", "$(id)", "a`b`", "a'b", "a\"b", "a\\b", "a*b", "\xc3\xa9",
                            "/etc/passwd", ".///abs/x", "//abs", "./x", "a/./b", "a//b", "x/", "/"})
        EXPECT_FALSE(safe_make_name(bad)) << bad;
    EXPECT_TRUE(safe_package_name("tex-gyre"));
    EXPECT_TRUE(safe_package_name("cm-super_1.0+x"));
    for (const char* bad : {"", "-x", ".hidden", "a/b", "a b", "a;b", "a\nb"})
        EXPECT_FALSE(safe_package_name(bad)) << bad;
}

TEST(MadeFile, OnlyAReadableFileOfTheWantedNameIsTaken) {
    std::string folder = test_root();
    write_file(folder + "/cmr10.tfm", "x");
    write_file(folder + "/cmr10.720pk", "x");
    // The path follows a progress message and ends in CR LF, so the search has to pass over the
    // first line and strip both end characters.
    std::string output = "mktexpk: running mf\n" + folder + "/cmr10.720pk\r\n";
    EXPECT_EQ(made_file_in_output(output, "cmr10.720pk", ".pk"), folder + "/cmr10.720pk");
    // The third argument is a run of extensions that may complete the wanted name: "cmr10" matches
    // cmr10.tfm through ".tfm".
    EXPECT_EQ(made_file_in_output(folder + "/cmr10.tfm\n", "cmr10", ".vf.tfm"), folder + "/cmr10.tfm");
    EXPECT_EQ(made_file_in_output(folder + "/cmr10.tfm\n", "cmr10.pk", ".tfm"), "");
    EXPECT_EQ(made_file_in_output(folder + "/missing.tfm\n", "missing", ".tfm"), "");
    EXPECT_EQ(made_file_in_output("cmr10.tfm\n", "cmr10", ".tfm"), "");  // not absolute
    EXPECT_EQ(made_file_in_output(folder + "\n", "", ""), "");            // a folder
    // An absolute path alone is not enough: its last part, "passwd", is not the wanted
    // "passwd.tfm".
    EXPECT_EQ(made_file_in_output("/etc/passwd\n", "passwd.tfm", ".tfm"), "");
}

}  // namespace
