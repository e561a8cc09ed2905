// BibTeX itself as the judge: a database saved by Refkeep keeps its text,
// and an edit changes the bibliography of the edited entry only.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/tests/bib_fixture.h"

namespace {

using BibtexPeer = BibTest;

std::string run_output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    pclose(pipe);
    return text;
}

// The .bbl that bibtex makes for every entry of `bib` (a name without
// ".bib" in the test folder) with the given style.
std::string bibliography(const std::filesystem::path& dir, const std::string& bib,
                         const std::string& style)
{
    std::string aux = bib + "-" + style;
    std::ofstream((dir / (aux + ".aux")).string())
        << "\\citation{*}\n\\bibstyle{" << style << "}\n\\bibdata{" << bib << "}\n";
    run_output("cd '" + dir.string() + "' && bibtex -terse " + aux + " 2>&1");
    return BibTest::ReadFile((dir / (aux + ".bbl")).string());
}

// TeX Live's databases with comments, @preamble, @string and free text,
// by their place in the tree (a path relative to TEXMFDIST, or absolute).
std::string installed(const std::string& name)
{
    std::string found = run_output("kpsewhich " + name);
    if (found.empty()) {
        std::string dist = run_output("kpsewhich -var-value TEXMFDIST");
        if (!dist.empty() && dist.back() == '\n') dist.pop_back();
        std::filesystem::path candidate = name[0] == '/' ? name : dist + "/" + name;
        return std::filesystem::exists(candidate) ? candidate.string() : "";
    }
    if (found.back() == '\n') found.pop_back();
    return found;
}

// The \bibitem blocks of a .bbl, sorted: a changed title may move an
// entry within the sorted bibliography.
std::vector<std::string> blocks(const std::string& bbl)
{
    std::vector<std::string> out;
    for (size_t at = bbl.find("\\bibitem"); at != std::string::npos;) {
        size_t next = bbl.find("\\bibitem", at + 1);
        std::string block = bbl.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) block = block.substr(0, block.find("\\end{thebibliography}"));
        out.push_back(block);
        at = next;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A field BibTeX prints but neither sorts nor labels by, in an entry that
// no other entry takes as its crossref: editing it changes the
// bibliography of that entry only. A database without such a field gets
// a note in its first entry.
BibField* field_to_edit(BibFile& file)
{
    const int crossref = FieldIndex("crossref");
    std::vector<BibEntry*> free_entries;
    for (auto& candidate : file.entries) {
        bool referenced = false;
        for (auto& other : file.entries)
            if (const BibField* ref = FindField(*other, crossref))
                referenced |= strcasecmp(ref->value.c_str(), candidate->key.c_str()) == 0;
        if (!referenced) free_entries.push_back(candidate.get());
    }
    if (free_entries.empty()) return nullptr;
    for (const char* name : {"note", "publisher", "address", "pages"})
        for (BibEntry* entry : free_entries)
            for (BibField& field : entry->fields)
                if (field.name == FieldIndex(name) && !field.value.empty()) return &field;
    free_entries[0]->fields.push_back(BibField{FieldIndex("note"), ""});
    return &free_entries[0]->fields.back();
}

class SavedDatabase : public BibtexPeer, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        BibtexPeer::SetUp();
        if (std::system("command -v bibtex >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bibtex";
        source_ = installed(GetParam());
        if (source_.empty()) GTEST_SKIP() << GetParam() << " not installed";
        std::filesystem::copy_file(source_, dir_ / "orig.bib");
        std::filesystem::copy_file(source_, dir_ / "saved.bib");
        file_ = LoadBibFile((dir_ / "saved.bib").string());
        ASSERT_NE(file_, nullptr);
        ASSERT_EQ(file_->error_count, 0) << file_->load_messages;
    }
    std::string source_;
    std::unique_ptr<BibFile> file_;
};

TEST_P(SavedDatabase, UnchangedSaveKeepsEveryByte)
{
    ASSERT_EQ(SaveBibFile(*file_), 1);
    EXPECT_EQ(ReadFile((dir_ / "saved.bib").string()), ReadFile(source_));
}

TEST_P(SavedDatabase, EditingOneFieldChangesThatEntryOnly)
{
    BibField* field = field_to_edit(*file_);
    ASSERT_NE(field, nullptr);
    field->value = "Edited by Refkeep";
    ASSERT_EQ(SaveBibFile(*file_), 1);

    // Whatever comes before and after the entry's item is unchanged.
    const std::string before = ReadFile(source_), after = ReadFile((dir_ / "saved.bib").string());
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::string changed = after.substr(head, after.size() - head - tail);
    EXPECT_NE(changed.find("Edited by Refkeep"), std::string::npos) << changed;
    EXPECT_EQ(changed.find("\n@"), std::string::npos) << "more than one item changed:\n" << changed;

    for (const char* style : {"plain", "alpha"}) {
        auto expected = blocks(bibliography(dir_, "orig", style));
        auto got = blocks(bibliography(dir_, "saved", style));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got.size(), expected.size()) << style;
        std::vector<std::string> only_expected, only_got;
        std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                            std::back_inserter(only_expected));
        std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                            std::back_inserter(only_got));
        ASSERT_EQ(only_got.size(), 1u) << style;
        EXPECT_NE(only_got[0].find("Edited by Refkeep"), std::string::npos) << style;
        EXPECT_EQ(only_expected.size(), 1u) << style;
    }
}

INSTANTIATE_TEST_SUITE_P(TeXLive, SavedDatabase,
                         ::testing::Values("xampl.bib", "oberdiek-bundle.bib",
                                           "source/latex/koma-script/doc/scrguide.bib",
                                           "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.bib"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find_first_of(".-"));
                         });

}  // namespace
