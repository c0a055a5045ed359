/*
 * Checks the catalog listing from JSON text to table rows: listCatalog parses a LargeText, keeps
 * the offers isListedOffer accepts, leaves out duplicates and ids already in the list, fills each
 * row's columns and type label against OnSalePaths, and reports through a ListingSink: first a
 * parsing caption, then progress captions, then rows in a few batches. The CatalogListing it
 * returns carries the per-row labels, the type counts, the free games and whether parsing and
 * listing finished. summaryCaption, freeGamesMessage and saleOrderKeys turn these into text and
 * order. A stop token can end the listing between offers. The remaining tests pin the label,
 * filter, name cleaning and on-sale path rules case by case.
 */
#include "catalog/catalog_listing.h"
#include "catalog/catalog_offers.h"
#include "support/core/numbers.h"
#include "tests/catalog/listing_fixture.h"

#include <gtest/gtest.h>
#include <random>
#include <stop_token>

namespace pricewren {
namespace {

using testing::ListingTest;
using testing::readFixture;

// OFB-6 (/eps/eps/coins) is on sale through the last path, which it ends, not through
// coins-pack, which merely starts with it.
OnSalePaths onSale() {
    return OnSalePaths({"/alpha/alpha/standard", "/eps/eps/coins-pack", "/usa/eps/eps/coins"});
}

// What a listing handed over.
struct Listed {
    // What listCatalog returned.
    CatalogListing listing;
    // Rows from every sink.rows call, in the order handed over.
    std::vector<GameRow> rows;
    // One entry per sink.rows call: the size of that batch.
    std::vector<std::size_t> batchSizes;
    std::vector<std::string> captions;
};

// Runs listCatalog with a default stop token, which can never be stopped, and collects everything
// the sink receives; listedIds names offers already in the table, which are left out.
Listed listText(LargeText text, const OnSalePaths& paths = {},
                const std::vector<std::string>& listedIds = {}) {
    Listed out;
    ListingSink sink;
    sink.caption = [&out](std::string caption) { out.captions.push_back(std::move(caption)); };
    sink.rows = [&out](std::vector<GameRow> rows) {
        out.batchSizes.push_back(rows.size());
        for (GameRow& row : rows) {
            out.rows.push_back(std::move(row));
        }
    };
    out.listing = listCatalog(std::move(text), paths, listedIds, {}, sink);
    return out;
}

// The captions after the parsing caption.
std::vector<std::string> progressCaptions(const Listed& listed) {
    // With no captions at all there is no parsing caption to drop either.
    if (listed.captions.empty()) {
        return {};
    }
    return {listed.captions.begin() + 1, listed.captions.end()};
}

// One row's text columns as the table should show them; a listing fills no prices.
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

// Every price column is checked to be empty, since listing fills only the descriptive columns.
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
    LargeText text(readFixture("listing.json"));

    const Listed listed = listText(std::move(text), onSale());

    const auto& rows = listed.rows;
    ASSERT_EQ(rows.size(), std::size(listedInCatalogOrder));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expectRow(rows[i], listedInCatalogOrder[i]);
        // labels runs parallel to rows: entry i is row i's type label.
        EXPECT_EQ(listed.listing.labels[i], listedInCatalogOrder[i].label);
    }
    EXPECT_TRUE(listed.listing.parsed);
    EXPECT_TRUE(listed.listing.complete);
    const OfferTypeCounts& counts = listed.listing.counts;
    EXPECT_EQ(counts.baseGames, 1);
    EXPECT_EQ(counts.dlc, 1);
    EXPECT_EQ(counts.bundles, 0); // the only bundles are a trial and a duplicate
    EXPECT_EQ(counts.inGamePurchases, 1);
    EXPECT_EQ(counts.subscriptions, 1);
    // A free game is shown as its display name with the item name in brackets.
    EXPECT_EQ(listed.listing.freeGames, std::vector<std::string>{"免費遊戲 & 好禮 (FreeItem)"});
    // The text was given back once parsed.
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(messages.empty());
    // Rows arrive in bulk, never one by one.
    EXPECT_EQ(listed.batchSizes, std::vector<std::size_t>{rows.size()});
    ASSERT_FALSE(listed.captions.empty());
    // The parsing caption comes before any progress caption.
    EXPECT_EQ(listed.captions[0], "当前解析大量数据...请稍候!");
}

TEST_F(ListingTest, SaleOrderSummaryAndFreeGamesOfTheFixture) {
    const Listed listed = listText(LargeText(readFixture("listing.json")), onSale());

    // The on-sale rows first, each group in catalog order.
    const std::vector<std::intptr_t> keys = saleOrderKeys(listed.listing.labels);
    std::vector<std::string> order;
    for (const std::intptr_t wanted : {11, 0}) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == wanted) {
                order.push_back(listed.rows[i][column::offerId]);
            }
        }
    }
    const std::vector<std::string> wantOrder = {"OFB-1", "OFB-6", "OFB-2",
                                                "OFB-8", "OFB-9", "OFB-10"};
    EXPECT_EQ(order, wantOrder);
    // The summary lists the five type counts, then the on-sale total passed in as text.
    EXPECT_EQ(summaryCaption("Pricewren Ver.1.4.1", listed.listing.counts, "65"),
              "Pricewren Ver.1.4.1  -  游戏本体:1 DLC:1 同捆包:0 内购:1 订阅:1 正在打折:65");
    // The free games come first, then a fixed text explaining the D, G and S flags, every line
    // break written as CR LF.
    EXPECT_EQ(
        freeGamesMessage(listed.listing.freeGames),
        "当前本店招待游戏为:\r\n\r\n免費遊戲 & 好禮 (FreeItem)\r\n\r\n可通过括号内ID判断入库区域"
        "\r\n\r\n=================================\r\n\r\n类型说明: \r\n\r\nD: 当账户订阅"
        "Origin Access会员时可享受额外10%折扣\r\n\r\nG: 该游戏可以以礼物方式购买\r\n\r\nS: "
        "该游戏当前正在打折");

    // What the listing reported, in order: the parsing caption, then the running share.
    ASSERT_GE(listed.captions.size(), 2u);
    EXPECT_EQ(listed.captions[0], "当前解析大量数据...请稍候!");
    // Every caption after the first is the loading text followed by a share.
    for (const auto& caption : progressCaptions(listed)) {
        EXPECT_EQ(caption.rfind("当前加载商店可购买项目...请稍候! - ", 0), 0u) << caption;
    }
}

TEST_F(ListingTest, NoFreeGamesMeansNoMessageAndAnUnknownOnSaleTotal) {
    const Listed listed = listText(LargeText(std::string(
        R"({"offers":[{"offerId":"A","offerType":"Bundle","countries":{"isPurchasable":"Y"}}]})")));
    EXPECT_TRUE(listed.listing.freeGames.empty());
    // One Bundle offer counts as one bundle, and an empty store total shows the unknown word.
    EXPECT_EQ(summaryCaption("T", listed.listing.counts, ""),
              "T  -  游戏本体:0 DLC:0 同捆包:1 内购:0 订阅:0 正在打折:未知");
    ASSERT_EQ(listed.rows.size(), 1u);
    EXPECT_EQ(listed.rows[0][column::typeLabel], "同捆包");
}

// The summary's on-sale total is the store's count, or says that it is unknown: never an empty
// count, nor whatever else the store wrote there.
TEST(SummaryCaption, TheOnSaleTotalIsACountOrUnknown) {
    struct Case {
        const char* total;
        const char* ending;
    };
    // Only a plain run of decimal digits is a count: a sign, a trailing space or a 22-digit value
    // all give the unknown word, while 0 stays 0.
    const Case cases[] = {
        {"65", " 正在打折:65"},
        {"0", " 正在打折:0"},
        {"", " 正在打折:未知"},
        {"abc", " 正在打折:未知"},
        {"-3", " 正在打折:未知"},
        {"12 ", " 正在打折:未知"},
        {"1234567890123456789012", " 正在打折:未知"},
    };
    OfferTypeCounts counts;
    counts.baseGames = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(summaryCaption("T", counts, c.total),
                  std::string("T  -  游戏本体:2 DLC:0 同捆包:0 内购:0 订阅:0") + c.ending);
    }
}

TEST_F(ListingTest, UnparsableCatalogListsNothingAndSaysSo) {
    // Empty text, non-JSON, an object without offers, a bare array and blanks all fail to parse:
    // no rows, no rows call and nothing added to the fixture's messages.
    const char* texts[] = {"", "not json at all", "{}", "[]", "   "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Listed listed = listText(LargeText(std::string(text)));
        EXPECT_FALSE(listed.listing.parsed);
        EXPECT_FALSE(listed.listing.complete);
        EXPECT_TRUE(listed.rows.empty());
        EXPECT_TRUE(listed.batchSizes.empty());
        EXPECT_TRUE(messages.empty());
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
    // Each share is the part of the offers done before that caption, to at most two decimals: with
    // 3 offers 0, 1/3 = 33.33 and 2/3 = 66.67; with 8, steps of 12.5. With 1000 or 3000 offers the
    // caption changes only when the whole percent does, giving 0 to 99. No 100 caption follows the
    // last offer.
    const Case cases[] = {
        {3, {"0", "33.33", "66.67"}},
        {8, {"0", "12.5", "25", "37.5", "50", "62.5", "75", "87.5"}},
        {1000, hundred},
        {3000, hundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offers);
        // Offers O0, O1 and so on, each purchasable, so every one is listed.
        std::string json = R"({"offers":[)";
        for (int i = 0; i < c.offers; ++i) {
            json += (i ? "," : "") + std::string(R"({"offerId":"O)") + formatInteger(i) +
                    R"(","countries":{"isPurchasable":"Y"}})";
        }
        const Listed listed = listText(LargeText(json + "]}"));

        std::vector<std::string> shares;
        for (const auto& caption : progressCaptions(listed)) {
            const std::string head = "当前加载商店可购买项目...请稍候! - ";
            ASSERT_EQ(caption.rfind(head, 0), 0u) << caption;
            ASSERT_EQ(caption.back(), '%');
            shares.push_back(caption.substr(head.size(), caption.size() - head.size() - 1));
        }
        EXPECT_EQ(shares, c.shares);

        // All offers arrive, however the batches split them, in at most five calls.
        std::size_t total = 0;
        for (auto size : listed.batchSizes) {
            total += size;
        }
        EXPECT_EQ(total, static_cast<std::size_t>(c.offers));
        EXPECT_LE(listed.batchSizes.size(), 5u);
    }
}

TEST_F(ListingTest, RowsAlreadyInTheListCountAsDuplicates) {
    const Listed listed =
        listText(LargeText(std::string(
                     R"({"offers":[{"offerId":"A","countries":{"isPurchasable":"Y"}},)"
                     R"({"offerId":"B","countries":{"isPurchasable":"Y"}},)"
                     R"({"offerId":"A","itemName":"second","countries":{"isPurchasable":"Y"}}]})")),
                 {}, {"B"});
    // B is already in the list and the second A is a duplicate, so only the first A becomes a row;
    // its empty item name shows the first copy was kept.
    ASSERT_EQ(listed.rows.size(), 1u);
    EXPECT_EQ(listed.rows[0][column::offerId], "A");
    EXPECT_EQ(listed.rows[0][column::itemName], "");
}

TEST_F(ListingTest, AStopEndsTheListingBetweenTwoOffers) {
    std::string json = R"({"offers":[)";
    for (int i = 0; i < 2000; ++i) {
        json += (i ? "," : "") + std::string(R"({"offerId":"O)") + formatInteger(i) +
                R"(","countries":{"isPurchasable":"Y"}})";
    }
    std::stop_source stop;
    std::size_t rows = 0;
    ListingSink sink;
    // The stop comes with the first share shown, the caption after the parsing caption.
    int captions = 0;
    sink.caption = [&stop, &captions](const std::string&) {
        // Caption 2 is the first progress caption, shown before any offer is listed.
        if (++captions == 2) {
            stop.request_stop();
        }
    };
    sink.rows = [&rows](std::vector<GameRow> batch) { rows += batch.size(); };
    const CatalogListing listing =
        listCatalog(LargeText(json + "]}"), {}, {}, stop.get_token(), sink);
    // Parsing finished but listing did not; no batch was handed over, and at most the one offer
    // listed before the stop has a label.
    EXPECT_TRUE(listing.parsed);
    EXPECT_FALSE(listing.complete);
    EXPECT_EQ(rows, 0u);
    EXPECT_LE(listing.labels.size(), 1u);
}

struct LabelCase {
    const char* offerType;
    const char* discount;
    const char* giftable;
    const char* path;
    const char* label;
};

TEST(TypeLabel, FlagsFollowTheLabelInOrderAndEmptyGroupsVanish) {
    const OnSalePaths sale({"/on/sale/deluxe", "/other/game/std", "/a/sale-game"});
    // A label is the type's word, then in brackets and in this order D when the subscriber
    // discount is exactly "Y", G when giftable is exactly "Y", and S when the offer path ends an
    // on-sale path. Without flags there are no brackets; an unknown or miscased type gives an
    // empty word, so Other with G is just (G).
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
    // An offer is listed when purchasable is exactly "Y", its item name holds ROW in capitals, or
    // its sub type is exactly On the House; a Limited Trial sub type or a DEMO type keeps it out,
    // while trial and Demo written otherwise do not.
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
    // JSON escapes are undone with surrogate pairs joined into one character, &amp; is decoded
    // once, and bytes that form no UTF-8 are dropped, whether a stray byte or a sequence cut short
    // at the end.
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
    // A name that is empty after cleaning falls back to the item name; a single space counts as a
    // name and stays.
    const Case cases[] = {
        {"", "Iota", "Iota"},
        {"\xFF\xFE", "Iota", "Iota"}, // nothing left once the bytes that are no UTF-8 go
        {"Iota Deluxe", "Iota", "Iota Deluxe"},
        {" ", "Iota", " "}, // a name, if a blank one
        {"", "", ""},
    };
    const OnSalePaths sale;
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

TEST(OnSalePaths, AnOfferPathIsOnSaleWhenItEndsOneOfThePaths) {
    const OnSalePaths sale({"/usa/eps/eps/coins", "/a/sale-game", "/b", "/usa/eps/eps/coins", ""});
    // Five given, four kept: the duplicate goes and the empty entry stays in the count, yet an
    // empty offer path is never on sale.
    EXPECT_EQ(sale.size(), 4u); // duplicates kept once
    struct Case {
        const char* offerPath;
        bool onSale;
    };
    // On sale means the offer path is a non-empty tail of some path, compared case-sensitively:
    // coins and s end the first path and -game ends /a/sale-game, while a trailing slash or an
    // extra leading x makes it no path's tail.
    const Case cases[] = {
        {"/eps/eps/coins", true},
        {"/usa/eps/eps/coins", true},
        {"coins", true},
        {"s", true},
        {"/eps/eps/coin", false},
        {"/usa/eps/eps/coins/", false},
        {"/a/sale", false},
        {"-game", true},
        {"/b", true},
        {"b", true},
        {"/B", false},
        {"x/usa/eps/eps/coins", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sale.endsOne(c.offerPath), c.onSale) << c.offerPath;
    }
    EXPECT_FALSE(OnSalePaths().endsOne("/a"));
    EXPECT_FALSE(OnSalePaths().endsOne(""));
}

TEST(OnSalePaths, AnswersAsTheSearchInTheJoinedPathsDid) {
    // The paths used to be one text, each path followed by CR LF, searched for the offer path
    // followed by CR LF. For paths without line ends the set gives the same answers.
    std::mt19937 random(7);
    // The seed is fixed, so the 200 rounds are the same on every run; a three-letter alphabet
    // makes hits common.
    const std::string letters = "ab/";
    auto randomPath = [&](int longest) {
        std::string path;
        // Lengths run from 0 to longest, so empty paths and empty offer paths are tried too.
        const int length = static_cast<int>(random() % static_cast<unsigned>(longest + 1));
        for (int i = 0; i < length; ++i) {
            path += letters[random() % letters.size()];
        }
        return path;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> paths;
        std::string joined;
        // From 0 to 7 paths, the empty set included.
        const int count = static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            paths.push_back(randomPath(6));
            joined += paths.back() + "\r\n";
        }
        const OnSalePaths sale(paths);
        for (int probe = 0; probe < 30; ++probe) {
            const std::string offerPath = randomPath(4);
            // With no CR or LF in offerPath, finding it followed by CR LF means it ends exactly
            // one of the paths, the same rule endsOne keeps; an empty offer path counts as not on
            // sale on both sides.
            const bool joinedAnswer =
                !offerPath.empty() && joined.find(offerPath + "\r\n") != std::string::npos;
            EXPECT_EQ(sale.endsOne(offerPath), joinedAnswer) << joined << " | " << offerPath;
        }
    }
}

} // namespace
} // namespace pricewren
