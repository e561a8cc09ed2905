// The installation's TEXMF.INI over the system's real TeX tree finds the
// same files as kpsewhich, for every font, package and map name that the
// tree's ls-R databases list.
#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

// Returns the output as printed, with its final newline; callers strip it or allow for it.
std::string kpsewhich(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"kpsewhich"};
    argv.insert(argv.end(), args.begin(), args.end());
    return pellix::platform::run_command(argv).output;
}

// The ls-R databases of the tree, in the order the installation reads them.
std::vector<std::string> databases() {
    std::string dist = kpsewhich({"-var-value", "TEXMFDIST"});
    while (!dist.empty() && dist.back() == '\n')
        dist.pop_back();
    return {"/var/lib/texmf/ls-R", "/usr/share/texmf/ls-R", dist + "/ls-R"};
}

// Collects the names in a set, so a file listed in several databases is looked up once. A database
// that cannot be opened adds no names.
std::set<std::string> names_ending(const std::string& extension) {
    std::set<std::string> names;
    for (const std::string& database : databases()) {
        std::ifstream in(database);
        // The size test comes first because the compare position would wrap below zero on a
        // shorter line; it also drops a line that is just the extension. Lines with a slash are
        // the folder headings of ls-R, not file names.
        for (std::string line; std::getline(in, line);)
            if (line.size() > extension.size() && line.compare(line.size() - extension.size(), extension.size(),
                                                               extension) == 0 && line.find('/') == std::string::npos)
                names.insert(line);
    }
    return names;
}

// The extension picks the names from the databases, and the type is what LKDearch is asked for.
// The two differ where one type covers several extensions: .sty and .cls are both searched as
// "tex".
struct PeerCase {
    const char* extension;
    const char* type;
    friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.extension; }
};

class AgreesWithKpsewhich : public ::testing::TestWithParam<PeerCase> {
protected:
    // Has to run before the test's first search, so that the search sees this TEXMF.INI.
    void SetUp() override { setenv("PELLIX_TEXMF_INI", (std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI").c_str(), 1); }
};

TEST_P(AgreesWithKpsewhich, ForEveryListedName) {
    const PeerCase& c = GetParam();
    std::set<std::string> names = names_ending(c.extension);
    if (names.empty())
        GTEST_SKIP() << "no " << c.extension << " files in this tree";
    std::vector<std::string> args{"-progname=latex"};
    args.insert(args.end(), names.begin(), names.end());
    std::map<std::string, std::string> expected;
    // One run looks up all names. kpsewhich prints nothing for a name it cannot find, so its lines
    // cannot be paired with the names by position; each path is filed under the part after its
    // last slash instead.
    std::istringstream found(kpsewhich(args));
    for (std::string path; std::getline(found, path);)
        expected[path.substr(path.find_last_of('/') + 1)] = path;

    int differences = 0;
    for (const std::string& name : names) {
        const char* ours = LKDearch(c.type, name.c_str());
        std::string theirs = expected.count(name) ? expected[name] : "";
        // A null result and a name absent from the map both become an empty string, so a file that
        // neither side finds counts as agreement. Every difference is counted, but only the first
        // ten are printed.
        if ((ours ? ours : "") != theirs && ++differences <= 10)
            ADD_FAILURE() << name << ": ours " << (ours ? ours : "(none)") << ", kpsewhich "
                          << (theirs.empty() ? "(none)" : theirs);
    }
    EXPECT_EQ(differences, 0) << "of " << names.size() << " names";
}

// The generator skips the leading dot, since test names may not contain one: ".tfm" becomes "tfm".
INSTANTIATE_TEST_SUITE_P(Tree, AgreesWithKpsewhich,
                         ::testing::Values(PeerCase{".tfm", "tfm"}, PeerCase{".sty", "tex"},
                                           PeerCase{".cls", "tex"}, PeerCase{".pfb", "type1"},
                                           PeerCase{".enc", "enc"}, PeerCase{".map", "map"}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// The user's own tree ($HOME/texmf, without a database) comes before the
// system's, as in kpathsea: a class kept there shadows the distribution's.
TEST_F(AgreesWithKpsewhich, TheUsersTreeComesBeforeTheSystems) {
    const std::string folder = std::string(std::getenv("HOME")) + "/texmf/tex/latex/mine";
    ASSERT_EQ(pellix::platform::run_command({"mkdir", "-p", folder}).exit_code, 0);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // kpsewhich looks for it.
    std::ofstream(folder + "/article.cls") << "\\ProvidesClass{article}\n";
    std::string theirs = kpsewhich({"-progname=latex", "article.cls"});
    // Confirms first that kpsewhich itself prefers the user's copy; without that the comparison
    // below would prove nothing about the order.
    ASSERT_EQ(theirs, folder + "/article.cls\n");
    const char* ours = LKDearch("tex", "article.cls");
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(std::string(ours) + "\n", theirs);
}

}  // namespace
