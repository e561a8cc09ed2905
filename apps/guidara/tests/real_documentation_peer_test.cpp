// Guidara over TeX Live's own documentation tree, with kpsewhich and qpdf
// as the oracles: the installed collection finds the documents where
// kpathsea does, and the PDF check agrees with qpdf on real manuals.
#include "apps/guidara/collection.h"
#include "apps/guidara/documentation_words.h"
#include "apps/guidara/document_tree.h"
#include "apps/guidara/documentation_data.h"
#include "apps/guidara/local_copy.h"
#include "apps/guidara/open_document.h"
#include "guidara_world.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "tests/program_kit/full_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "build_paths.h"

namespace guidara {
namespace {

std::string Kpsewhich(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"kpsewhich"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pellix::platform::RunResult result = pellix::platform::run_command(argv, std::chrono::minutes(2));
    return result.exit_code == 0 ? result.output.substr(0, result.output.find('\n')) : "";
}

std::string InstalledPrivateIni() { return std::string(PELLIX_TEXMF_DIR) + "/guidara/guidara.INI"; }

class RealDocumentation : public ::testing::Test {
protected:
    void SetUp() override { setenv("PELLIX_TEXMF_INI", (std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI").c_str(), 1); }
};

TEST_F(RealDocumentation, InstalledCollectionFindsWhatKpathseaFinds) {
    ASSERT_EQ(FindPrivateIni(testing::TestRoot() + "/bin/guidara"), InstalledPrivateIni());
    Collection collection;
    collection.settings = LoadSettings(InstalledPrivateIni());
    WordIndex no_index;
    CollectDocuments(collection, no_index);

    int installed = 0;
    for (const std::string& title : pellix::platform::ini_key_names(InstalledPrivateIni(), "DOC")) {
        SCOPED_TRACE(title);
        std::string file = *pellix::platform::ini_value(InstalledPrivateIni(), "DOC", title.c_str());
        std::string expected = Kpsewhich({"-format=TeX system documentation", file});
        // The suite's own documents (Guidara's guide) are in its tree, not
        // in TeX Live's.
        if (const std::string own = std::string(PELLIX_TEXMF_DIR) + "/doc/" + file; expected.empty() && std::filesystem::exists(own))
            expected = own;
        auto found = std::find_if(collection.documents.begin(), collection.documents.end(),
                                  [&](const Document& d) { return d.title == title; });
        if (expected.empty()) {
            EXPECT_EQ(found, collection.documents.end());
            continue;
        }
        ++installed;
        ASSERT_NE(found, collection.documents.end());
        EXPECT_EQ(std::filesystem::canonical(found->path), std::filesystem::canonical(expected));
    }
    if (installed == 0)
        GTEST_SKIP() << "TeX Live's documentation is not installed";
    EXPECT_EQ(static_cast<int>(collection.documents.size()), installed);

    DocumentTree tree;
    FillDocumentTree(collection, tree, true);
    std::vector<std::string> groups;
    for (int node : tree.top)
        groups.push_back(tree.nodes[static_cast<std::size_t>(node)].text);
    // Each group of the installed file comes once: its documents follow
    // each other, as the tree expects.
    std::vector<std::string> unique = groups;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
}

TEST_F(RealDocumentation, InstalledDocumentOpensAtItsPage) {
    std::string expected = Kpsewhich({"-format=TeX system documentation", "kpathsea/kpathsea.pdf"});
    if (expected.empty())
        GTEST_SKIP() << "kpathsea.pdf is not installed";
    static std::vector<std::string> opened;
    OpenContext context;
    context.settings = LoadSettings(InstalledPrivateIni());
    context.launcher = DocumentLauncher{[](const std::string&) { return 2; },
                                        [](const std::string& file, const std::string& parameters) {
                                            opened = {file, parameters};
                                            return 42;
                                        },
                                        [](const std::string&, const std::string&) {},
                                        [](const std::string&) { return std::string(); },
                                            [](const std::string&) { return 2; }};
    EXPECT_EQ(OpenDocument(context, "kpathsea/kpathsea.pdf#page=3"), 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(std::filesystem::canonical(opened[0]), std::filesystem::canonical(expected));
    EXPECT_EQ(opened[1], "page=3");
}

TEST_F(RealDocumentation, PdfCheckAgreesWithQpdfOnRealManuals) {
    std::string doc = Kpsewhich({"-var-value", "TEXMFDIST"}) + "/doc";
    std::vector<std::filesystem::path> manuals;
    if (std::filesystem::exists(doc))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(doc))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf" && entry.file_size() < 2'000'000)
                manuals.push_back(entry.path());
    if (manuals.empty())
        GTEST_SKIP() << "no PDF manuals installed";
    std::sort(manuals.begin(), manuals.end());
    manuals.resize(std::min<std::size_t>(manuals.size(), 12));
    for (const auto& manual : manuals) {
        SCOPED_TRACE(manual.string());
        // 0 sound, 3 sound with warnings.
        int qpdf = pellix::platform::run_command({"qpdf", "--check", manual.string()}).exit_code;
        if (qpdf != 0 && qpdf != 3)
            continue;
        EXPECT_EQ(IsCompletePdf(manual.string()), 1);
        // The same manual broken off half-way, as a download that failed.
        std::string cut = testing::TestRoot() + "/cut.pdf";
        std::ifstream in(manual, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        testing::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
        EXPECT_EQ(IsCompletePdf(cut), 0);
        EXPECT_NE(pellix::platform::run_command({"qpdf", "--check", cut}).exit_code, 0);
    }
}

// An index made by guidara-wordindex from real manuals lists, for each
// word, pages whose text (pdftotext, page by page) shows the word, and
// every page that shows it.
TEST_F(RealDocumentation, IndexOfRealManualsPointsAtPagesThatShowTheWords) {
    std::string doc = Kpsewhich({"-var-value", "TEXMFDIST"}) + "/doc";
    std::vector<std::string> manuals = {"generic/iftex/iftex.pdf", "latex/ifplatform/ifplatform.pdf"};
    for (const std::string& manual : manuals)
        if (!std::filesystem::exists(doc + "/" + manual))
            GTEST_SKIP() << manual << " is not installed";
    std::string output = testing::TestRoot() + "/Command.Index";
    pellix::platform::RunResult made =
        pellix::platform::run_command({GUIDARA_WORDINDEX, "-o", output, doc, manuals[0], manuals[1]});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    WordIndex index;
    ASSERT_EQ(OpenWordIndex(index, output), 1);
    EXPECT_EQ(WordIndex_Label(index, 1), manuals[0]);
    IndexedWords words = WordIndex_ReadWords(index);
    EXPECT_GT(words.commands, 10);
    for (const char* word : {"\\ifpdftex", "\\ifluatex", "\\iftutex", "\\ifwindows", "\\usepackage"}) {
        SCOPED_TRACE(word);
        std::vector<std::string> lines;
        ASSERT_GT(WordIndex_ListPostings(index, WordIndex_Lookup(index, word), word, lines), 0);
        for (std::size_t m = 0; m < manuals.size(); ++m) {
            std::string listed;
            for (const std::string& line : lines)
                if (line.starts_with(manuals[m] + "#page="))
                    listed = line.substr(manuals[m].size() + 6);
            // The oracle: the pages of this manual whose text holds the word.
            std::string shown;
            for (int page = 1; page < 100; ++page) {
                pellix::platform::RunResult text = pellix::platform::run_command(
                    {"pdftotext", "-q", "-f", std::to_string(page), "-l", std::to_string(page), doc + "/" + manuals[m], "-"});
                if (text.exit_code != 0)
                    break;
                std::set<std::string> on_page = TeXWordsOf(text.output);
                if (on_page.count(word))
                    shown += std::to_string(page) + " ";
            }
            EXPECT_EQ(listed, shown) << manuals[m];
        }
    }
    CloseWordIndex(index);
}

// The documentation data made onto a full disk: the making fails naming
// the file and the cause, a full disk as "disk full", and the older data
// stays. The full disk is a small file system of a run of its own: this
// case runs itself again there.
TEST_F(RealDocumentation, DataMadeOntoAFullDiskSaysDiskFullAndKeepsTheOlderData) {
    const std::string manual = Kpsewhich({"-var-value", "TEXMFDIST"}) + "/doc/generic/iftex/iftex.pdf";
    if (!std::filesystem::exists(manual))
        GTEST_SKIP() << manual << " is not installed";
    // Labelled without its folder, so that its keyword file lies at the top.
    const std::string keywords = KeywordFileName("iftex.pdf");
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        std::string error;
        EXPECT_FALSE(MakeDocumentationData(full, {{"iftex.pdf", manual, true}}, DataLimits{}, {}, &error));
        EXPECT_EQ(error, "can't write " + std::string(full) + "/" + keywords + ": disk full (No space left on device)");
        return;
    }
    const std::map<std::string, std::string> older{{keywords, "[Keywords]\n"}};
    std::string why;
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "RealDocumentation.DataMadeOntoAFullDiskSaysDiskFullAndKeepsTheOlderData", testing::TestRoot() + "/full", older,
        0, {}, &why);
    if (!run)
        GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_EQ(run->after, older);
}

}  // namespace
}  // namespace guidara
