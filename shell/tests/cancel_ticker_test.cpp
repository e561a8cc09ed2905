// The cancel window's clock: when it shows, hides and changes colour,
// counted in ticks of its 50 ms timer.
#include <gtest/gtest.h>

#include "shell/cancel_ticker.h"

namespace {

// Runs ticks while the engine works; returns the elapsed time at which the
// window first showed, or -1.
int ticks_until_shown(CancelTicker& ticker, int* elapsed, int ticks) {
    for (int i = 0; i < ticks; ++i)
        if (ticker.tick(true, false, elapsed).show) return *elapsed;
    return -1;
}

TEST(CancelTicker, AShortCallNeverShowsTheWindow) {
    CancelTicker ticker;
    int elapsed = 0;
    EXPECT_EQ(ticks_until_shown(ticker, &elapsed, 19), -1);
    const CancelTick end = ticker.tick(false, false, &elapsed);
    EXPECT_FALSE(end.show || end.hide);
    EXPECT_FALSE(ticker.shown());
}

TEST(CancelTicker, ACallOfOverASecondShowsItThenTheNextTickAfterItHides) {
    CancelTicker ticker;
    int elapsed = 0;
    EXPECT_EQ(ticks_until_shown(ticker, &elapsed, 24), CancelTicker::SHOW_AFTER_MS);
    ticker.tick(true, false, &elapsed);  // 1050 ms: still shown, nothing new
    EXPECT_TRUE(ticker.shown());
    EXPECT_TRUE(ticker.tick(false, false, &elapsed).hide);
    EXPECT_FALSE(ticker.tick(false, false, &elapsed).hide);
}

TEST(CancelTicker, ANewCallStartedBeforeAnyIdleTickHidesTheLastCallsWindow) {
    CancelTicker ticker;
    int elapsed = 0;
    ticks_until_shown(ticker, &elapsed, 20);
    elapsed = 0;  // the next call began with no tick in between
    EXPECT_TRUE(ticker.tick(true, false, &elapsed).hide);
    EXPECT_FALSE(ticker.shown());
    EXPECT_EQ(ticks_until_shown(ticker, &elapsed, 20), CancelTicker::SHOW_AFTER_MS);
}

TEST(CancelTicker, TheColourAlternatesEvery300Milliseconds) {
    CancelTicker ticker;
    int elapsed = 0;
    ticks_until_shown(ticker, &elapsed, 20);
    std::vector<int> changes;  // elapsed times at which the phase changed
    for (int i = 0; i < 24; ++i)
        if (ticker.tick(true, false, &elapsed).repaint) changes.push_back(elapsed);
    EXPECT_EQ(changes, (std::vector<int>{1200, 1500, 1800, 2100}));
    EXPECT_EQ(ticker.phase(), 1);  // 2200 ms: 7 periods
}

TEST(CancelTicker, TimeSpentMakingFilesIsNotHanging) {
    CancelTicker ticker;
    int elapsed = 900;
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(ticker.tick(true, true, &elapsed).show);
    EXPECT_EQ(elapsed, 900);
    EXPECT_EQ(ticks_until_shown(ticker, &elapsed, 2), CancelTicker::SHOW_AFTER_MS);
}

}  // namespace
