#include "catalog/catalog_listing.h"
#include "catalog/catalog_offers.h"
#include "support/core/numbers.h"
#include "tests/catalog/listing_fixture.h"
#include "tests/fakes/fake_window.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

using testing::ListingTest;
using testing::ProgramEnded;
using testing::readFixture;

// OFB-6 (/eps/eps/coins) is on sale through the last path, which it ends, not through
// coins-pack, which merely starts with it.
constexpr const char* onSale =
    "/alpha/alpha/standard\r\n/eps/eps/coins-pack\r\n/usa/eps/eps/coins\r\n";

struct ExpectedRow {
    const char* offerId;
    const char* label;
    const char* itemName;
    const char* displayName;
    const char* path;
    const char* date;
    const char* locales;
};

// The listing fixture in catalog order: trials, the demo, the duplicate of OFB-1 and the
// unpurchasable offer whose name has "row" only in lower case are left out.
constexpr ExpectedRow listedInCatalogOrder[] = {
    {"OFB-1", "本体(DGS)", "Alpha Standard", "Alpha & Co?", "/alpha/alpha/standard", "2019-11-15",
     "en_US,zh_TW"},
    {"OFB-2", "DLC", "Beta Pack ROW", "Beta Pack", "/beta/beta/pack", "2020-01-02", "en_US"},
    {"OFB-6", "内购(GS)", "Coins", "Coins \u00e9", "/eps/eps/coins", "2018-05-05", ""},
    {"OFB-8", "(G)", "FreeItem", "免費遊戲 & 好禮", "/eta/eta/free", "", ""},
    {"OFB-9", "订阅", "ROW Access", "Access", "/theta/theta/access", "", "de_DE,fr_FR,ja_JP"},
    // Without a display name the name column shows the item name.
    {"OFB-10", "", "Iota", "Iota", "/iota/iota/std", "nodate", ""},
};

void expectRow(const GameRow& row, const ExpectedRow& want) {
    SCOPED_TRACE(want.offerId);
    EXPECT_EQ(row[column::offerId], want.offerId);
    EXPECT_EQ(row[column::typeLabel], want.label);
    EXPECT_EQ(row[column::itemName], want.itemName);
    EXPECT_EQ(row[column::displayName], want.displayName);
    EXPECT_EQ(row[column::offerPath], want.path);
    EXPECT_EQ(row[column::releaseDate], want.date);
    EXPECT_EQ(row[column::locales], want.locales);
    for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
        EXPECT_EQ(row[c], "");
    }
}

TEST_F(ListingTest, FillsRowsCountersAndFreeGamesFromTheFixture) {
    fakes::FakeWindow window;
    globals().catalogText = readFixture("listing.json");
    globals().onSalePaths = onSale;

    fillGameList(window);

    const auto rows = window.list().rows();
    ASSERT_EQ(rows.size(), std::size(listedInCatalogOrder));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expectRow(rows[i], listedInCatalogOrder[i]);
    }
    const OfferTypeCounts& counts = globals().offerTypeCounts;
    EXPECT_EQ(counts.baseGames, 1);
    EXPECT_EQ(counts.dlc, 1);
    EXPECT_EQ(counts.bundles, 0); // the only bundles are a trial and a duplicate
    EXPECT_EQ(counts.inGamePurchases, 1);
    EXPECT_EQ(counts.subscriptions, 1);
    EXPECT_EQ(globals().freeGames, std::vector<std::string>{"免費遊戲 & 好禮 (FreeItem)"});
    EXPECT_TRUE(globals().catalogText.empty());
    EXPECT_TRUE(messages.empty());
    // Rows arrive in bulk, never cell by cell.
    EXPECT_EQ(window.list().singleCallCount(), 0);
}

TEST_F(ListingTest, ListCatalogOrdersSaleFirstAndShowsSummaryAndFreeGames) {
    fakes::FakeWindow window;
    window.setWindowEnabled(false);
    globals().catalogText = readFixture("listing.json");
    globals().onSalePaths = onSale;
    globals().onSaleTotal = "65";
    globals().titleText = "Pricewren Ver.1.4.1";

    listCatalog(window);

    const auto rows = window.list().rows();
    const std::vector<std::string> wantOrder = {"OFB-1", "OFB-6", "OFB-2",
                                                "OFB-8", "OFB-9", "OFB-10"};
    ASSERT_EQ(rows.size(), wantOrder.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][column::offerId], wantOrder[i]) << i;
    }
    EXPECT_EQ(window.list().currentRow(), 0);
    EXPECT_EQ(window.caption(),
              "Pricewren Ver.1.4.1  -  游戏本体:1 DLC:1 同捆包:0 内购:1 订阅:1 正在打折:65");
    EXPECT_TRUE(window.isWindowEnabled());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "本店招待 [限时免费]");
    EXPECT_EQ(
        messages[0].text,
        "当前本店招待游戏为:\r\n\r\n免費遊戲 & 好禮 (FreeItem)\r\n\r\n可通过括号内ID判断入库区域"
        "\r\n\r\n=================================\r\n\r\n类型说明: \r\n\r\nD: 当账户订阅"
        "Origin Access会员时可享受额外10%折扣\r\n\r\nG: 该游戏可以以礼物方式购买\r\n\r\nS: "
        "该游戏当前正在打折");
    EXPECT_EQ(messages[0].icon, platform::Icon::None);

    // The order of what the window saw: parsing caption, progress, rows, the sort, row 0,
    // the summary, and only then the window enabled.
    std::vector<std::string> events;
    for (const auto& e : window.log().entries()) {
        if (e.rfind("caption:当前加载", 0) == 0 || e.rfind("rows:", 0) == 0) {
            if (events.empty() || events.back() != e.substr(0, 5)) {
                events.push_back(e.substr(0, 5));
            }
            continue;
        }
        events.push_back(e.rfind("caption:Pricewren", 0) == 0 ? "summary" : e);
    }
    const std::vector<std::string> wantEvents = {"disabled", "caption:当前解析大量数据...请稍候!",
                                                 "capti",    "rows:",
                                                 "sort",     "current:0",
                                                 "summary",  "enabled"};
    EXPECT_EQ(events, wantEvents);
}

TEST_F(ListingTest, NoFreeGamesMeansNoMessageAndEmptyOnSaleTotal) {
    fakes::FakeWindow window;
    globals().catalogText =
        R"({"offers":[{"offerId":"A","offerType":"Bundle","countries":{"isPurchasable":"Y"}}]})";
    globals().titleText = "T";
    listCatalog(window);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(window.caption(), "T  -  游戏本体:0 DLC:0 同捆包:1 内购:0 订阅:0 正在打折:");
    EXPECT_EQ(window.list().cell(0, column::typeLabel), "同捆包");
}

TEST_F(ListingTest, UnparsableCatalogEndsTheProgramWithItsMessage) {
    const char* texts[] = {"", "not json at all", "{}", "[]", "   "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        messages.clear();
        fakes::FakeWindow window;
        globals().catalogText = text;
        EXPECT_THROW(fillGameList(window), ProgramEnded);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "数据解析失败!");
        EXPECT_EQ(messages[0].title, "发生错误");
        EXPECT_EQ(window.list().rowCount(), 0);
    }
}

TEST_F(ListingTest, ProgressCaptionsChangeOncePerWholePercentAndRowsComeInFewBatches) {
    struct Case {
        int offers;
        std::vector<std::string> shares; // every progress caption, in order
    };
    std::vector<std::string> hundred;
    for (int p = 0; p < 100; ++p) {
        hundred.push_back(formatInteger(p));
    }
    const Case cases[] = {
        {3, {"0", "33.33", "66.67"}},
        {8, {"0", "12.5", "25", "37.5", "50", "62.5", "75", "87.5"}},
        {1000, hundred},
        {3000, hundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offers);
        setUpGlobals();
        std::string json = R"({"offers":[)";
        for (int i = 0; i < c.offers; ++i) {
            json += (i ? "," : "") + std::string(R"({"offerId":"O)") + formatInteger(i) +
                    R"(","countries":{"isPurchasable":"Y"}})";
        }
        globals().catalogText = json + "]}";
        fakes::FakeWindow window;
        fillGameList(window);

        std::vector<std::string> shares;
        for (const auto& caption : window.captions()) {
            const std::string head = "当前加载商店可购买项目...请稍候! - ";
            ASSERT_EQ(caption.rfind(head, 0), 0u) << caption;
            ASSERT_EQ(caption.back(), '%');
            shares.push_back(caption.substr(head.size(), caption.size() - head.size() - 1));
        }
        EXPECT_EQ(shares, c.shares);

        const auto batches = window.list().batchSizes();
        std::size_t total = 0;
        for (auto size : batches) {
            total += size;
        }
        EXPECT_EQ(total, static_cast<std::size_t>(c.offers));
        EXPECT_LE(batches.size(), 5u);
    }
}

TEST_F(ListingTest, RowsAlreadyInTheListCountAsDuplicates) {
    fakes::FakeWindow window;
    window.list().insertRow("B");
    globals().catalogText =
        R"({"offers":[{"offerId":"A","countries":{"isPurchasable":"Y"}},)"
        R"({"offerId":"B","countries":{"isPurchasable":"Y"}},)"
        R"({"offerId":"A","itemName":"second","countries":{"isPurchasable":"Y"}}]})";
    fillGameList(window);
    ASSERT_EQ(window.list().rowCount(), 2);
    EXPECT_EQ(window.list().cell(1, column::offerId), "A");
    EXPECT_EQ(window.list().cell(1, column::itemName), "");
}

struct LabelCase {
    const char* offerType;
    const char* discount;
    const char* giftable;
    const char* path;
    const char* label;
};

TEST(TypeLabel, FlagsFollowTheLabelInOrderAndEmptyGroupsVanish) {
    const SubstringIndex sale("/on/sale/deluxe\r\n/other/game/std\r\n/a/sale-game\r\n");
    const LabelCase cases[] = {
        {"Base Game", "Y", "Y", "/on/sale/deluxe", "本体(DGS)"},
        {"Base Game", "N", "N", "/nothing", "本体"},
        {"Extra Content", "", "", "/x", "DLC"},
        {"Bundle", "Y", "", "/x", "同捆包(D)"},
        {"Fictional Currency", "", "Y", "/other/game/std", "内购(GS)"},
        {"Subscription", "y", "yes", "/x", "订阅"}, // only an exact "Y" counts
        {"Other", "", "Y", "/x", "(G)"},
        {"base game", "", "", "/x", ""},                  // labels are case-sensitive
        {"Base Game", "", "", "/on/sale", "本体"},        // only a prefix of an on-sale path
        {"Base Game", "", "", "/a/sale", "本体"},         // /a/sale-game is on sale, not /a/sale
        {"Base Game", "", "", "/sale/deluxe", "本体(S)"}, // ends an on-sale path
        {"Base Game", "", "", "/game/std", "本体(S)"},
        {"Base Game", "", "", "/ON/SALE", "本体"}, // the path search is case-sensitive
        {"Base Game", "", "", "", "本体"},         // no path: never on sale
    };
    for (const auto& c : cases) {
        CatalogOffer offer;
        offer.offerType = c.offerType;
        offer.subscriberDiscount = c.discount;
        offer.giftable = c.giftable;
        offer.offerPath = c.path;
        EXPECT_EQ(typeLabel(offer, sale), c.label) << c.offerType << " " << c.path;
    }
}

struct FilterCase {
    const char* purchasable;
    const char* itemName;
    const char* subType;
    const char* offerType;
    bool listed;
};

TEST(ListingFilter, PurchasableOrRowOrOnTheHouseButNoTrialOrDemo) {
    const FilterCase cases[] = {
        {"Y", "", "", "Base Game", true},
        {"N", "Game ROW", "", "Base Game", true},
        {"", "Game Row", "", "Base Game", false},
        {"N", "", "On the House", "Other", true},
        {"N", "", "on the house", "Other", false},
        {"Y", "", "Limited Trial", "Base Game", false},
        {"Y", "", "trial", "Base Game", true},
        {"N", "", "On the House", "DEMO", false},
        {"Y", "", "", "Demo", true},
        {"", "", "", "", false},
    };
    for (const auto& c : cases) {
        CatalogOffer offer;
        offer.isPurchasable = c.purchasable;
        offer.itemName = c.itemName;
        offer.subType = c.subType;
        offer.offerType = c.offerType;
        EXPECT_EQ(isListedOffer(offer), c.listed)
            << c.purchasable << "|" << c.itemName << "|" << c.subType << "|" << c.offerType;
    }
}

TEST(DisplayName, EscapesAndAmpEntitiesDecodeAndOnlyInvalidBytesAreDropped) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"Who? What?", "Who? What?"},
        {"Origin\\u2122", "Origin\u2122"},
        {"\\ud83c\\udfae Play", "\U0001F3AE Play"},
        {"Say \\\"hi\\\" \\/ bye", "Say \"hi\" / bye"},
        {"Caf\xC3", "Caf"},
        {"A\xFF"
         "B",
         "AB"},
        {"遊戲\xE4\xB8", "遊戲"},
        {"&amp;amp;", "&amp;"}, // one level of escaping is undone, as a browser would
        {"x \\u00e9 y", "x \u00e9 y"},
    };
    for (const auto& [raw, want] : cases) {
        EXPECT_EQ(cleanDisplayName(raw), want) << raw;
    }
}

TEST(DisplayName, AnEmptyNameShowsTheItemName) {
    // A row is read, searched and sorted by its name column: it never stays empty while the
    // offer has an item name. The item-name column keeps the item name either way.
    struct Case {
        const char* rawName;
        const char* itemName;
        const char* shown;
    };
    const Case cases[] = {
        {"", "Iota", "Iota"},
        {"\xFF\xFE", "Iota", "Iota"}, // nothing left once the bytes that are no UTF-8 go
        {"Iota Deluxe", "Iota", "Iota Deluxe"},
        {" ", "Iota", " "}, // a name, if a blank one
        {"", "", ""},
    };
    const SubstringIndex sale("");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rawName) + "|" + c.itemName);
        CatalogOffer offer;
        offer.offerId = "OFB-10";
        offer.displayName = c.rawName;
        offer.itemName = c.itemName;
        const GameRow row = offerRow(offer, sale);
        EXPECT_EQ(row[column::displayName], c.shown);
        EXPECT_EQ(row[column::itemName], c.itemName);
    }
}

TEST(OrderBySale, OnSaleRowsFirstKeepingTheirOrderAndSelection) {
    fakes::FakeGameList list;
    const std::vector<std::string> labels = {"本体",     "DLC(S)",   "(G)",
                                             "本体(DS)", "内购(GS)", "订阅"};
    std::vector<GameRow> rows;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        GameRow row;
        row[column::offerId] = "R" + formatInteger(static_cast<long long>(i));
        row[column::typeLabel] = labels[i];
        rows.push_back(row);
    }
    list.appendRows(rows);
    list.selectRow(2);
    list.setCurrentRow(3);
    orderBySale(list, labels);
    std::vector<std::string> ids;
    for (const auto& row : list.rows()) {
        ids.push_back(row[column::offerId]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"R1", "R3", "R4", "R0", "R2", "R5"}));
    EXPECT_EQ(list.selectedRows(), std::vector<int>{4});
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.itemValue(0), 11);
    EXPECT_EQ(list.itemValue(3), 0);
}

} // namespace
} // namespace pricewren
