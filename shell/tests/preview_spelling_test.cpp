// The preview's kept page images carry the spelling underlines they were
// drawn with: a script event that changes what decides them drops the
// kept pages, one that leaves it as it was keeps them. The verdicts the
// preview keeps by word follow the dictionary's words as the pages do.
#include <gtest/gtest.h>

#include <string>

#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_spelling.h"
#include "shell/preview_spelling.h"
#include "shell/script_events.h"

namespace {

int image_token;  // any address will do for a kept image

struct SpellingChange {
    const char* what;
    const char* script;  // run as the event
    bool drops;
};

TEST(PreviewSpelling, EventsThatChangeTheUnderlinesDropTheKeptPages) {
    PageCache_SetImageOps(PageCacheImageOps{[](int, int) -> void* { return &image_token; }, [](void*) {}});
    PageCache_SetBudget(1000000);
    ASSERT_EQ(ScrEvent(nullptr, "/SpellTarget 1 setoptparam /SpellHighlighting 1 setoptparam", 0), 0);
    const char* new_dictionary = "1 dict dup /LookupWord { pop true } put setspelldict";
    const SpellingChange changes[] = {
        {"the preview's marks on", "/SpellTarget 3 setoptparam", true},
        {"the same again", "/SpellTarget 3 setoptparam", false},
        {"the text view's marks off", "/SpellTarget 2 setoptparam", false},
        {"another dictionary", new_dictionary, true},
        {"the same dictionary set again: its words may have changed", "currentspelldict setspelldict", true},
        {"the current dictionary asked for", "currentspelldict pop", false},
        {"a longer shortest word", "mark 3 setspellparams", true},
        {"apostrophes outside words", "mark false 3 setspellparams", true},
        {"highlighting off", "/SpellHighlighting 0 setoptparam", true},
        {"another dictionary while nothing is marked", new_dictionary, false},
        {"highlighting on", "/SpellHighlighting 1 setoptparam", true},
        {"the preview's marks off", "/SpellTarget 1 setoptparam", true},
    };
    for (const SpellingChange& change : changes) {
        if (Find_PageCache(0, 10, 10) < 0) {
            ASSERT_GE(Alloc_PageCache(0, 10, 10), 0);
        }
        ASSERT_EQ(ScrEvent(nullptr, change.script, 0), 0) << change.what;
        EXPECT_EQ(Find_PageCache(0, 10, 10) < 0, change.drops) << change.what;
    }
    PageCache_Clear();
}

// A dictionary of its own words, as a user dictionary is made.
const char* kUserDictionary =
    "3 dict dup /Words 10 dict put dup /LookupWord { Words exch known } put setspelldict";

bool preview_takes(const char* word) {
    PageSpelling checker;
    EXPECT_TRUE(Preview_Page_Spelling(&checker));
    const std::u16string codes(word, word + std::char_traits<char>::length(word));
    return checker.correct(reinterpret_cast<const uint16_t*>(codes.data()), static_cast<int>(codes.size()));
}

TEST(PreviewSpelling, AWordAddedToTheDictionaryIsNoLongerMarked) {
    PageCache_SetImageOps(PageCacheImageOps{[](int, int) -> void* { return &image_token; }, [](void*) {}});
    PageCache_SetBudget(1000000);
    ASSERT_EQ(ScrEvent(nullptr, "/SpellTarget 3 setoptparam /SpellHighlighting 1 setoptparam", 0), 0);
    ASSERT_EQ(ScrEvent(nullptr, kUserDictionary, 0), 0);
    EXPECT_FALSE(preview_takes("qwzx"));
    EXPECT_FALSE(preview_takes("qwzx")) << "asked again";
    ASSERT_GE(Alloc_PageCache(0, 10, 10), 0);

    ASSERT_EQ(ScrEvent(nullptr, "currentspelldict /Words get (qwzx) true put currentspelldict setspelldict", 0), 0);
    EXPECT_TRUE(preview_takes("qwzx"));
    EXPECT_LT(Find_PageCache(0, 10, 10), 0) << "the page drawn with the word marked is drawn again";

    ASSERT_EQ(ScrEvent(nullptr, "currentspelldict /Words get (qwzx) undef currentspelldict setspelldict", 0), 0);
    EXPECT_FALSE(preview_takes("qwzx")) << "removed again";
    ASSERT_EQ(ScrEvent(nullptr, "/SpellTarget 1 setoptparam", 0), 0);
    PageCache_Clear();
}

}  // namespace
