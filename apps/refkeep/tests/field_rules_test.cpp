/*
 * Checks how one ini file of entry types and fields drives label colours, tooltips, help texts,
 * missing-field messages and the fields of new entries. The fixture writes kRules to rules.INI and
 * gives its path to the ini reader before each test, so an expected value can be traced back to a
 * line of that text. The tests then call the rule functions directly, with no window. Changing
 * kRules therefore shifts expectations in several tests at once.
 */
#include <gtest/gtest.h>

#include "apps/refkeep/bib_records.h"
#include "apps/refkeep/field_rules.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/tests/bib_fixture.h"

namespace {

// In a type's section `*` marks a mandatory field, `*name` a mandatory one that the named field
// can stand in for, an empty value an optional one and `!` a special one. The `*=` line describes
// the type itself. `*hidden` must not turn up as a field, and the add lists and field counts below
// would show it if it did.
const char* kRules =
    "[Preamble]\nAppName=Bib Keeper\n"
    "[Book]\n*=A book.\nauthor=*editor\neditor=*author\ntitle=*\npublisher=*\nyear=*\n"
    "note=\nseries=!\n*hidden=x\n"
    "[Three]\na=*\nb=*\nc=*\nd=\n"
    "[Journals]\nname=*\n"
    "[*FieldTips]\ntitle=The title\n"
    "[*Fields]\ntitle=The work's title.\n"
    "[Comment]\ntitle=*TitleHelp\n"
    "[*TitleHelp]\nbraces=keep capitals\n";

class FieldRules : public BibTest {
protected:
    void SetUp() override
    {
        BibTest::SetUp();
        // Tests that write rules.INI again change the very file whose path is set here.
        SetRefkeepIniPath(WriteFile("rules.INI", kRules));
    }
};

TEST_F(FieldRules, EntryTypesAreTheSectionsWithoutStar)
{
    // Sections with a leading star hold help data and are left out. The others come back in file
    // order, and that includes Preamble and Comment.
    EXPECT_EQ(IniEntryTypes(), (std::vector<std::string>{"Preamble", "Book", "Three", "Journals",
                                                         "Comment"}));
    EXPECT_EQ(AppTitle(), "Bib Keeper");
}

struct ColourCase {
    const char* field;
    uint32_t colour;
};

class LabelColours : public FieldRules, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(LabelColours, FollowTheFlag)
{
    // The type is given as `book` while the section is [Book], so the lookup has to ignore case.
    EXPECT_EQ(FieldLabelColour("book", GetParam().field), GetParam().colour);
}

// Read with the red channel in the low byte, 0x000080 is dark red and 0x800000 dark blue.
// `crossref` is not listed in [Book] and still gets the colour of the `!` field `series`, while
// the equally unlisted `abstract` gets the colour of an ignored field.
INSTANTIATE_TEST_SUITE_P(Flags, LabelColours,
                         ::testing::Values(ColourCase{"crossref", 0x000080},
                                           ColourCase{"series", 0x000080},
                                           ColourCase{"title", 0x800000},
                                           ColourCase{"note", 0xFF0000},
                                           ColourCase{"abstract", 0x008000}),
                         [](const auto& info) { return std::string(info.param.field); });

TEST_F(FieldRules, AlternativesMakeOneMissingGroup)
{
    // `author` and `editor` name each other as alternatives and both are absent, so they form one
    // group and the message stays singular. The edit text takes the first missing name. The add
    // list puts the missing mandatory fields before the optional and special ones.
    AddFieldState s = AnalyseFieldRows("Book", {{"title", false}, {"publisher", false},
                                                {"year", false}});
    EXPECT_EQ(s.message, "There is missed mandatory field: `author'/`editor'.");
    EXPECT_EQ(s.edit_text, "author");
    EXPECT_EQ(s.add_list, (std::vector<std::string>{"author", "editor", "note", "series"}));
}

TEST_F(FieldRules, AlternativePresentMeetsTheRequirement)
{
    // `editor` alone satisfies the pair, yet `author` is still offered for adding. The true flag
    // marks `year` as inherited: it counts as present for the message but remains in the add list.
    AddFieldState s = AnalyseFieldRows("Book", {{"editor", false}, {"title", false},
                                                {"publisher", false}, {"year", true}});
    EXPECT_EQ(s.message, "");
    // An inherited row may still be made the entry's own.
    EXPECT_EQ(s.add_list, (std::vector<std::string>{"author", "year", "note", "series"}));
}

struct MissingCase {
    std::vector<FieldRowState> rows;
    const char* message;
};

class MissingGroups : public FieldRules, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingGroups, AreListedWithAnd)
{
    EXPECT_EQ(AnalyseFieldRows("Three", GetParam().rows).message, GetParam().message);
}

// Three missing names are joined with commas and a final `and`, two with `and` alone, and one
// switches the sentence to the singular. The row `A` satisfies the rule for `a`, so names match
// without regard to case. The optional `d` is absent in each case and is not reported.
INSTANTIATE_TEST_SUITE_P(
    Counts, MissingGroups,
    ::testing::Values(
        MissingCase{{}, "There are missed mandatory fields: `a', `b', and `c'."},
        MissingCase{{{"b", false}}, "There are missed mandatory fields: `a' and `c'."},
        MissingCase{{{"A", false}, {"b", false}}, "There is missed mandatory field: `c'."},
        MissingCase{{{"a", false}, {"b", false}, {"c", false}}, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(FieldRules, TooltipsNameTheRule)
{
    // The text after the dash comes from [*FieldTips]. A field without a line there is called not
    // standard, even `note`, which [Book] does list.
    EXPECT_EQ(LabelTooltip("Book", "title"),
              "`title' field is MANDATORY in entry of `Book' type - The title");
    EXPECT_EQ(LabelTooltip("Book", "abstract"),
              "`abstract' field is IGNORED in entry of `Book' type - not standard field");
    EXPECT_EQ(LabelTooltip("Book", "note"),
              "`note' field is OPTIONAL in entry of `Book' type - not standard field");
    EXPECT_EQ(LabelTooltip("Book", "crossref"), "`crossref' is SPECIAL field - not standard field");
    // With no entry type there is no rule to state, so only the name and its tip remain.
    EXPECT_EQ(LabelTooltip("", "title"), "`title' - The title");
    EXPECT_EQ(TypeTooltip("Book"), "A book.");
    // [Journals] has no `*=` line, which leads to the fallback text.
    EXPECT_EQ(TypeTooltip("Journals"), "Custom Entry Type");
    EXPECT_EQ(DeleteTooltip("year"), "Removes the field `year'.");
}

TEST_F(FieldRules, HelpTextsCarryDescriptionsAndComments)
{
    // The first line comes from [*Fields]. The value `*TitleHelp` in [Comment] names a further
    // section, whose lines are appended as they stand, key included.
    EXPECT_EQ(FieldHelpText("title"), "The work's title.\nbraces=keep capitals\n");
    std::string help = EntryEditingHelpText("Book");
    EXPECT_EQ(help.rfind("<Entry Editing> mode Accelerators:\n", 0), 0u);
    EXPECT_NE(help.find("`Book' entry is for A book."), std::string::npos);
}

TEST_F(FieldRules, RulesAreReadAgainAtEveryUse)
{
    EXPECT_EQ(FieldLabelColour("Book", "note"), 0xFF0000u);
    WriteFile("rules.INI", std::string(kRules) + "[Extra]\n");
    std::string changed = kRules;
    // The first `note=` in the text is the one in [Book], and 5 is its length, so the optional
    // field becomes mandatory.
    changed.replace(changed.find("note="), 5, "note=*");
    WriteFile("rules.INI", changed);
    // The path is not set again, so a reader that kept the old rules in memory would still answer
    // 0xFF0000 here.
    EXPECT_EQ(FieldLabelColour("Book", "note"), 0x800000u);
}

TEST_F(FieldRules, NewEntryGetsTheMandatoryFieldsInSectionOrder)
{
    BibFile file;
    auto old = std::make_unique<BibEntry>(BibEntry{TypeIndex("Book"), "old", {}});
    file.entries.push_back(std::move(old));
    // The final 0 asks for the mandatory fields only. Both alternatives, `author` and `editor`,
    // are created, each with an empty value.
    BibEntry* entry = NewEntryFromTemplate(file, "fresh", "book", TypeTemplate("Book").c_str(), 0);
    ASSERT_NE(entry, nullptr);
    // The new entry goes in front of the existing one. The list owns it, and the returned pointer
    // only refers to it.
    EXPECT_EQ(file.entries.front().get(), entry);
    std::vector<std::string> names;
    for (const BibField& f : entry->fields) {
        names.push_back(FieldName(f.name));
        EXPECT_EQ(f.value, "");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"author", "editor", "title", "publisher", "year"}));
    EXPECT_EQ(TypeName(entry->type), "Book");

    // With 1 the optional and special fields come too: the five mandatory ones plus `note` and
    // `series` make seven.
    BibEntry* all = NewEntryFromTemplate(file, "all", "Book", TypeTemplate("Book").c_str(), 1);
    EXPECT_EQ(all->fields.size(), 7u);
}

}  // namespace
