// What an alert says of a converted amount: that it includes the card fee when one is set, and
// nothing of a fee for the shop's own currency or without one.

#include "prices/region_table.h"
#include "watch/watch_check.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(WatchFeeWords, AConvertedAmountSaysItIncludesTheFee) {
    struct Case {
        const char* shopCurrency;
        int region;
        const char* price;
        double fee;
        const char* words;
    };
    const Case cases[] = {
        {"JPY", 5, "1273", 2, "日本 JP¥1273.00 = HK$67.39(含手续费 2%)"},
        {"JPY", 5, "1273", 0, "日本 JP¥1273.00 = HK$67.39"},
        {"HKD", 2, "67.39", 2, "香港 HK$67.39"}, // the home currency's own shop: no fee
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        CheckedGame game;
        game.item.name = "游戏";
        game.verdict.costCurrency = "HKD";
        game.verdict.costFeePercent = c.fee;
        WatchPrice now;
        now.region = c.region;
        now.currency = c.shopCurrency;
        now.priceText = c.price;
        now.cost = 67.39;
        game.verdict.cheapestNow = now;
        game.verdict.alert = AlertReason::Drop;
        EXPECT_NE(alertExplanation(game).find(c.words), std::string::npos)
            << alertExplanation(game);
        if (c.fee == 0 || std::string_view(c.shopCurrency) == "HKD") {
            EXPECT_EQ(alertExplanation(game).find("手续费"), std::string::npos);
        }
    }
}

} // namespace
} // namespace pricewren
