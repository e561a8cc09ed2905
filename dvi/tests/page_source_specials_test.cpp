// The source specials of pages, kept from walk to walk: a page typeset
// again in place, or a file written again, must never hand over the
// specials it had before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/page_source_specials.h"
#include "dvi_builder.h"
#include "engine_standin.h"
#include "message_capture.h"
#include "peer_support.h"

namespace {

struct Met {
    std::string text;
    int32_t v;
    bool operator==(const Met&) const = default;
};

std::vector<Met> specials_of(DVI_Document* document, int page, int* whole = nullptr)
{
    std::vector<Met> met;
    const int result = DVI_Page_Source_Specials(document, page, [&](int64_t, const std::string& text, int32_t v) {
        met.push_back({text, v});
    });
    if (whole)
        *whole = result;
    return met;
}

// Two pages; the second moves down 1000 units before its special.
DviBuilder two_pages(const std::string& first_special, const std::string& second_special,
                     std::vector<int32_t>* offsets)
{
    DviBuilder b;
    b.preamble();
    offsets->push_back(static_cast<int32_t>(b.size()));
    b.bop(1).special(first_special).eop();
    offsets->push_back(static_cast<int32_t>(b.size()));
    b.bop(2).op(158);  // down2
    b.put(1000, 2);
    b.special(second_special).eop();
    return b;
}

class PageSourceSpecials : public ::testing::Test {
protected:
    void SetUp() override { DVI_Document_Cache_Clear(); }
    void TearDown() override { DVI_Document_Cache_Clear(); }

    // The engine's document of two_pages(first, second).
    DVI_Document* engine_document(const std::string& first, const std::string& second)
    {
        DviBuilder b = two_pages(first, second, &engine.offsets);
        engine.bytes = b.bytes;
        engine.count0 = {1, 2};
        engine.publish(b.num, b.den, b.mag);
        built = b;
        return Open_DVI_Document("*", nullptr, &engine.link);
    }

    EngineStandIn engine;
    DviBuilder built;
    MessageCapture capture;
};

TEST_F(PageSourceSpecials, AnEnginePageTypesetAgainInPlaceHandsOverItsNewSpecials)
{
    DVI_Document* document = engine_document("src:3 a.tex", "src:7 a.tex");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->page_count, 2);

    int whole = 0;
    EXPECT_EQ(specials_of(document, 0, &whole), std::vector<Met>({{"src:3 a.tex", 0}}));
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(specials_of(document, 1), std::vector<Met>({{"src:7 a.tex", 1000}}));

    // An edit: the engine types the page again at the same offsets and
    // length, and only its bytes tell it from the one kept.
    const std::string changed = "src:9 a.tex";
    std::copy(changed.begin(), changed.end(), engine.bytes.end() - 1 - static_cast<long>(changed.size()));
    EXPECT_EQ(specials_of(document, 1), std::vector<Met>({{"src:9 a.tex", 1000}}));
    EXPECT_EQ(specials_of(document, 0), std::vector<Met>({{"src:3 a.tex", 0}}));

    // A damaged page hands over what comes before the damage, and once
    // mended its whole specials.
    const size_t eop = engine.bytes.size() - 1;
    engine.bytes[eop - 1 - changed.size() - 1] = 250;  // the special's opcode, undefined now
    specials_of(document, 1, &whole);
    EXPECT_EQ(whole, 0);
    engine.bytes[eop - 1 - changed.size() - 1] = 239;
    EXPECT_EQ(specials_of(document, 1, &whole), std::vector<Met>({{"src:9 a.tex", 1000}}));
    EXPECT_EQ(whole, 1);

    EXPECT_TRUE(specials_of(document, 2, &whole).empty()) << "past the last page";
    EXPECT_EQ(whole, 0);
}

// An edit that lengthens a page moves every page after it; they come out
// as they were but for the pointer back to the page before, and are not
// walked again: their specials are handed over where they now lie.
TEST_F(PageSourceSpecials, PagesMovedByAnEarlierEditKeepTheirSpecialsAtTheirNewPlaces)
{
    auto three_pages = [&](const std::string& first) {
        DviBuilder b;
        b.preamble();
        engine.offsets.clear();
        for (const std::string& special : {first, std::string("src:7 a.tex"), std::string("src:9 a.tex")}) {
            engine.offsets.push_back(static_cast<int32_t>(b.size()));
            b.bop(static_cast<int32_t>(engine.offsets.size())).special(special).eop();
        }
        engine.bytes = b.bytes;
        engine.count0 = {1, 2, 3};
        engine.publish(b.num, b.den, b.mag);
        return b;
    };
    three_pages("src:3 a.tex");
    DVI_Document* document = Open_DVI_Document("*", nullptr, &engine.link);
    ASSERT_NE(document, nullptr);
    while (DVI_Prepare_Page_Source_Specials(document, 1)) {
    }

    three_pages("src:3 a.tex and some more");
    DVI_Take_Engine_Pages(document, &engine.buffer);
    ASSERT_EQ(document->page_offsets[1], engine.offsets[1]);
    int walks = 0;
    while (DVI_Prepare_Page_Source_Specials(document, 1))
        ++walks;
    EXPECT_EQ(walks, 1) << "only the edited page is walked again";
    for (int page : {1, 2}) {
        std::vector<int64_t> offsets;
        const std::vector<Met> met = specials_of(document, page);
        DVI_Page_Source_Specials(document, page, [&](int64_t offset, const std::string&, int32_t) {
            offsets.push_back(offset);
        });
        ASSERT_EQ(met.size(), 1u) << page;
        EXPECT_EQ(met[0].text, page == 1 ? "src:7 a.tex" : "src:9 a.tex");
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_GT(offsets[0], engine.offsets[static_cast<size_t>(page)]);
        EXPECT_LT(offsets[0], engine.offsets[static_cast<size_t>(page)] + DVI_BOP_LENGTH + 2)
            << "the special's place on the page as it lies now";
        EXPECT_EQ(engine.bytes[static_cast<size_t>(offsets[0])], 239) << "xxx1 there";
    }
}

// A page with more source specials than a document keeps (a hostile or
// huge file) is walked each time, and hands them all over each time.
TEST_F(PageSourceSpecials, APageTooBigToKeepIsWalkedEachTime)
{
    constexpr int SPECIALS = 1100000;
    DviBuilder b;
    b.preamble();
    engine.offsets.push_back(static_cast<int32_t>(b.size()));
    b.bop(1);
    for (int i = 0; i < SPECIALS; ++i)
        b.special(":1");
    b.eop();
    engine.bytes = b.bytes;
    engine.run_length = 4096;
    engine.count0 = {1};
    engine.publish(b.num, b.den, b.mag);
    DVI_Document* document = Open_DVI_Document("*", nullptr, &engine.link);
    ASSERT_NE(document, nullptr);
    for (int time = 0; time < 2; ++time) {
        int count = 0;
        const int whole = DVI_Page_Source_Specials(document, 0, [&](int64_t, const std::string&, int32_t) { ++count; });
        EXPECT_EQ(whole, 1) << time;
        EXPECT_EQ(count, SPECIALS) << time;
    }
}

TEST_F(PageSourceSpecials, AFileWrittenAgainHandsOverItsNewSpecials)
{
    TempFolder folder;
    const std::string path = folder.file("doc.dvi");
    for (const std::string special : {"src:7 a.tex", "src:8 a.tex"}) {
        std::vector<int32_t> offsets;
        DviBuilder b = two_pages("src:3 a.tex", special, &offsets);
        b.postamble();
        Write_Bytes(path, b.bytes);
        DVI_Document* document = Open_DVI_Document(path, nullptr);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(specials_of(document, 1), std::vector<Met>({{special, 1000}}));
    }
}

// The idle walk asks for more time only while pages are left to walk.
TEST_F(PageSourceSpecials, TheIdleWalkEndsOnceEveryPageIsKept)
{
    DVI_Document* document = engine_document("src:3 a.tex", "src:7 a.tex");
    ASSERT_NE(document, nullptr);
    DviBuilder& b = built;

    EXPECT_TRUE(DVI_Prepare_Page_Source_Specials(document, 1));
    EXPECT_FALSE(DVI_Prepare_Page_Source_Specials(document, 1));
    EXPECT_FALSE(DVI_Prepare_Page_Source_Specials(document, 1));

    // Two pages more: the walk goes again, over the new pages only.
    for (int page : {3, 4}) {
        engine.offsets.push_back(static_cast<int32_t>(b.size()));
        b.bop(page).special("src:1" + std::to_string(page) + " a.tex").eop();
        engine.count0.push_back(page);
    }
    engine.bytes = b.bytes;
    engine.publish(b.num, b.den, b.mag);
    DVI_Take_Engine_Pages(document, &engine.buffer);
    ASSERT_EQ(document->page_count, 4);
    EXPECT_TRUE(DVI_Prepare_Page_Source_Specials(document, 1));
    EXPECT_FALSE(DVI_Prepare_Page_Source_Specials(document, 1));
    EXPECT_EQ(specials_of(document, 3), std::vector<Met>({{"src:14 a.tex", 0}}));
}

}  // namespace
