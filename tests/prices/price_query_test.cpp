/*
 * Tests the price query run against a demo store fixture. Each test prepares a fake window,
 * selects offer rows, calls queryAndWait, then checks the recorded rating requests, the list cells
 * and cell batches, the global price table, the messages and the status and price controls.
 * Helpers build numbered offer ids, search that numbered series for offers with chosen demo
 * quirks, look regions up by country or column name, and predict amounts and progress texts. Loops
 * that reuse the fixture reset the store's requests, the messages or the globals each round, since
 * these outlive one window.
 */
#include "listui/selection_details.h"
#include "prices/price_age.h"
#include "prices/price_cells.h"
#include "prices/price_run_report.h"
#include "prices/rating_request.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/rate_field.h"

#include <algorithm>
#include <optional>

namespace pricewren {
namespace {

using testing::PriceStoreTest;
using testing::StatusWindow;

// Builds count ids numbered first, first+1, …: offers(3) gives numbers 1 to 3, offers(2, 7) gives
// 7 and 8. Equal arguments give equal ids, so a test can rebuild an id instead of keeping the
// list.
std::vector<std::string> offers(int count, int first = 1) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("Origin.OFR.50." + formatInteger(first + i));
    }
    return ids;
}

// The first offer id (from a numbered series) that the demo store treats as wanted.
std::string findOffer(const std::function<bool(const std::string&)>& wanted) {
    // Scans numbers 1000 to 99999 and returns the first id the predicate accepts. On no match,
    // ADD_FAILURE records a non-fatal failure and an empty id comes back, so the calling test
    // keeps running.
    for (int n = 1000; n < 100000; ++n) {
        std::string id = "Origin.OFR.50." + formatInteger(n);
        if (wanted(id)) {
            return id;
        }
    }
    ADD_FAILURE() << "no such offer";
    return {};
}

// Returns 0 when no region has this country code; region indexes here run from 1, so 0 marks an
// unknown name.
int regionIndexOfCountry(const std::string& country) {
    for (const Region& region : regionTable()) {
        if (region.countryCode == country) {
            return region.index;
        }
    }
    return 0;
}

int regionIndexOfName(const std::string& name) {
    for (const Region& region : regionTable()) {
        if (region.priceColumnName == name) {
            return region.index;
        }
    }
    return 0;
}

// What the run records for an offer in a region of the demo store.
std::string expectedAmount(const std::string& id, const Region& region) {
    const std::string country(region.countryCode);
    // Missing means the region's answer lacks the offer, so nothing is recorded;
    // WithoutFinalAmount records "0"; any other quirk records the demo's rated price in the
    // region's currency.
    switch (demoRatingQuirk(id, country)) {
    case RatingQuirk::Missing:
        return "";
    case RatingQuirk::WithoutFinalAmount:
        return "0";
    default:
        return demoRatedPrice(id, country, std::string(region.currencyCode));
    }
}

// The progress text naming the regions (1..23) still awaited, in table order, by their column
// names: all of them up to five, else the first five and the count.
std::string awaitedText(const std::vector<int>& regions) {
    std::string names;
    for (std::size_t i = 0; i < regions.size() && i < 5; ++i) {
        names += (names.empty() ? "" : "、") + std::string(regionAt(regions[i])->priceColumnName);
    }
    // Only more than five regions switch to the counted form; five or fewer end with the plain
    // tail and no count.
    if (regions.size() > 5) {
        return "正在查询 " + names + " 等 " + std::to_string(regions.size()) + " 个区域的价格";
    }
    return "正在查询 " + names + " 区域的价格";
}

// Indexes of every region in table order; awaitedText and the status test treat this as the full
// set still awaited when a run starts.
std::vector<int> allRegions() {
    std::vector<int> regions;
    for (const Region& region : regionTable()) {
        regions.push_back(region.index);
    }
    return regions;
}

const char* const kModes[] = {"sourceandrmb", "sourceonly", "rmbonly"};

// Any name other than the first two maps to RmbOnly, so the caller must pass one of kModes.
DisplayMode modeNamed(std::string_view name) {
    return name == "sourceandrmb" ? DisplayMode::SourceAndRmb
           : name == "sourceonly" ? DisplayMode::SourceOnly
                                  : DisplayMode::RmbOnly;
}

// 300 selected rows run, sending 23 requests (one per region); 301 are refused with a single
// prompt and no cell batch. The list ends enabled either way.
TEST_F(PriceStoreTest, AtMost300RowsRun) {
    struct Case {
        int rows;
        bool runs;
    };
    for (const Case c : {Case{300, true}, Case{301, false}}) {
        SCOPED_TRACE(c.rows);
        // The store and the message list are shared across loop rounds; clearing them keeps the
        // 300-row round from counting toward the 301-row round.
        store->clearRequests();
        messages.clear();
        fakes::FakeWindow window;
        prepareWindow(window);
        addSelectedRows(window, offers(c.rows));

        queryAndWait(window);

        EXPECT_EQ(ratingRequests().size(), c.runs ? 23u : 0u);
        EXPECT_TRUE(window.list().enabled());
        if (c.runs) {
            EXPECT_TRUE(messages.empty());
            // Row 299 is the last of 300 rows and region 23 fills the last price column; the
            // expectation has the prepared window show RmbOnly at rate 4.5.
            EXPECT_EQ(window.list().cell(299, column::lastPrice),
                      priceCellText(DisplayMode::RmbOnly,
                                    expectedAmount(offers(300)[299], *regionAt(23)), 4.5F));
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "一次性选中游戏数量请不要大于300!");
            EXPECT_EQ(messages[0].title, "提示");
            EXPECT_TRUE(window.list().cellBatchSizes().empty());
        }
    }
}

TEST_F(PriceStoreTest, EveryRateFieldMustHoldText) {
    struct Case {
        const char* field;
        const char* text;
        bool runs;
    };
    const Case cases[] = {
        {"越南盾_edit", "", false},
        {"新台币_edit", "", false},
        {"新台币_edit", "0", true}, // any text passes, "0" too
        {"新台币_edit", " ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.text);
        store->clearRequests();
        messages.clear();
        fakes::FakeWindow window;
        prepareWindow(window);
        window.setControlText(c.field, c.text);
        addSelectedRows(window, offers(1));

        queryAndWait(window);

        EXPECT_EQ(ratingRequests().size(), c.runs ? 23u : 0u);
        if (!c.runs) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "请先更新/手动输入汇率! ");
            EXPECT_EQ(messages[0].title, "提示");
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(PriceStoreTest, NoSelectionStillAsksEveryRegionAndWritesNoCell) {
    StatusWindow window;
    prepareWindow(window);
    addSelectedRows(window, offers(2));
    // Both rows are inserted and then deselected, so the run has no offer ids yet still asks every
    // region.
    window.list().deselectRow(0);
    window.list().deselectRow(1);

    queryAndWait(window);

    const auto requests = ratingRequests();
    ASSERT_EQ(requests.size(), 23u);
    for (const auto& request : requests) {
        // The offer id list at the end of each request target is empty.
        EXPECT_TRUE(request.target.ends_with("&offerIds=")) << request.target;
    }
    EXPECT_TRUE(window.list().cellBatchSizes().empty());
    // The two calls come from addSelectedRows inserting the rows; the run itself adds no
    // single-cell writes.
    EXPECT_EQ(window.list().singleCallCount(), 2); // the two inserts only
    EXPECT_TRUE(globals().priceTable.empty());
    EXPECT_TRUE(window.list().enabled());
    EXPECT_EQ(window.list().focusCount(), 1);
    EXPECT_EQ(window.controlText("price"), "未查询/无价格/免费");
    EXPECT_EQ(window.statusTexts().front(), awaitedText(allRegions()));
}

// Rows 0 and 2 are selected in reverse order; the request must list ids[0] then ids[2], in
// ascending row order.
TEST_F(PriceStoreTest, EachRegionIsAskedOnceWithTheExactAddressAndHeaders) {
    fakes::FakeWindow window;
    prepareWindow(window);
    const std::vector<std::string> ids = offers(3);
    for (const std::string& id : ids) {
        window.list().insertRow(id);
    }
    // Selected out of order: the list gives ascending rows, and so does the offer id list.
    window.list().selectRow(2);
    window.list().selectRow(0);

    queryAndWait(window);

    auto requests = ratingRequests();
    ASSERT_EQ(requests.size(), 23u);
    // They travel at once, so they may arrive in any order; each region once.
    std::stable_sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
        return regionIndexOfCountry(RecordedRequest::parameter(a.query(), "country")) <
               regionIndexOfCountry(RecordedRequest::parameter(b.query(), "country"));
    });
    const std::string host = endpoint(Service::StoreApi).host;
    for (const Region& region : regionTable()) {
        SCOPED_TRACE(region.countryCode);
        const RecordedRequest& request = requests[static_cast<std::size_t>(region.index - 1)];
        EXPECT_TRUE(request.tls);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target,
                  "/supercarp/rating/offers/anonymous?country=" + std::string(region.countryCode) +
                      "&ifSubscriber=false&locale=zh_TW&pid=&currency=" +
                      std::string(region.currencyCode) + "&offerIds=" + ids[0] + "," + ids[2]);
        // The header list is compared whole, so an added, dropped or reordered header fails the
        // test.
        HeaderList want = {{"Host", host},
                           {"User-Agent", "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631"},
                           {"X-Origin-Platform", "PCWIN"}};
        EXPECT_EQ(request.headers, want);
    }
}

TEST_F(PriceStoreTest, OfferMadeInALaterRegionIsNotSoldInTheEarlierOne) {
    // A is missing from the TW answer and present in HK; B is in both.
    const std::string a = findOffer([](const std::string& id) {
        return demoRatingQuirk(id, "TW") == RatingQuirk::Missing &&
               demoRatingQuirk(id, "HK") == RatingQuirk::None;
    });
    const std::string b = findOffer([](const std::string& id) {
        return demoRatingQuirk(id, "TW") == RatingQuirk::None &&
               demoRatingQuirk(id, "HK") == RatingQuirk::None;
    });
    struct Case {
        const char* mode;
        const char* emptyText;
    };
    // TW answered without A: A is not sold there, whatever the mode.
    for (const Case c :
         {Case{"sourceandrmb", "未销售"}, Case{"sourceonly", "未销售"}, Case{"rmbonly", "未销售"}}) {
        SCOPED_TRACE(c.mode);
        setUpGlobals();
        fakes::FakeWindow window;
        prepareWindow(window, "4.5", c.mode);
        addSelectedRows(window, {a, b});

        queryAndWait(window);

        const auto& table = globals().priceTable;
        ASSERT_EQ(table.size(), 2u);
        // The table is in creation order: B appears in the TW answer, the first region, while A is
        // first seen in the HK round and so is appended after B.
        EXPECT_EQ(table[0].offerId, b); // made in the TW round
        EXPECT_EQ(table[1].offerId, a); // made in the HK round
        // A keeps an empty TW price, while its TW cell shows the not-sold text in every mode.
        EXPECT_EQ(table[1].prices[0], "");
        EXPECT_EQ(table[1].prices[1], demoRatedPrice(a, "HK", "HKD"));
        EXPECT_EQ(window.list().cell(0, column::firstPrice), c.emptyText);
        EXPECT_EQ(window.list().cell(0, column::firstPrice + 1),
                  priceCellText(modeNamed(c.mode), demoRatedPrice(a, "HK", "HKD"), 4.5F));
        EXPECT_EQ(window.list().cell(1, column::firstPrice),
                  priceCellText(modeNamed(c.mode), demoRatedPrice(b, "TW", "TWD"), 4.5F));
        // Each region's cells as it arrives, then all 46 cells in one batch at the end.
        ASSERT_FALSE(window.list().cellBatchSizes().empty());
        // 46 = 2 rows × 23 regions; the final batch rewrites every price cell at once.
        EXPECT_EQ(window.list().cellBatchSizes().back(), 46u);
    }
}

TEST_F(PriceStoreTest, AnAnswerThatLacksTheOfferSaysItIsNotSoldThere) {
    // The offer is missing from the TW and HK answers of this run; an earlier run left prices.
    // Those regions answered: they no longer sell it, and their old prices must not rank.
    const std::string id = findOffer([](const std::string& offer) {
        return demoRatingQuirk(offer, "TW") == RatingQuirk::Missing &&
               demoRatingQuirk(offer, "HK") == RatingQuirk::Missing &&
               demoRatingQuirk(offer, "KR") == RatingQuirk::None;
    });
    struct Case {
        const char* mode;
        const char* tw;
        const char* hk;
    };
    const Case cases[] = {
        {"sourceandrmb", "未销售", "未销售"},
        {"sourceonly", "未销售", "未销售"},
        {"rmbonly", "未销售", "未销售"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setUpGlobals();
        // A record left by an earlier run with prices for TW, HK and KR; the new run must update
        // it in place, not add a second record.
        PriceRecord earlier;
        earlier.offerId = id;
        earlier.prices[0] = "1990.00";
        earlier.prices[1] = "1";
        earlier.prices[2] = "7.00";
        globals().priceTable.push_back(earlier);
        fakes::FakeWindow window;
        prepareWindow(window, "4.5", c.mode);
        // HK gets a usable rate, so the not-sold text is not caused by a missing rate.
        window.setControlText("港币_edit", "8");
        addSelectedRows(window, {id});

        queryAndWait(window);

        ASSERT_EQ(globals().priceTable.size(), 1u);
        EXPECT_EQ(window.list().cell(0, column::firstPrice), c.tw);
        EXPECT_EQ(window.list().cell(0, column::firstPrice + 1), c.hk);
        EXPECT_EQ(globals().priceTable[0].prices[0], "");
        EXPECT_EQ(globals().priceTable[0].prices[1], "");
        // KR answered: its new price replaced the earlier one.
        EXPECT_EQ(globals().priceTable[0].prices[2], demoRatedPrice(id, "KR", "KRW"));
    }
}

TEST_F(PriceStoreTest, ResultsWithoutFinalAmountAndFreeOffersRecordZero) {
    const std::string noAmount = findOffer([](const std::string& id) {
        return demoRatingQuirk(id, "TW") == RatingQuirk::WithoutFinalAmount;
    });
    const std::string free = findOffer(
        [](const std::string& id) { return demoRatingQuirk(id, "TW") == RatingQuirk::Free; });
    fakes::FakeWindow window;
    prepareWindow(window, "4.5", "sourceandrmb");
    addSelectedRows(window, {noAmount, free});

    queryAndWait(window);

    // With sourceandrmb, a result without a final amount shows source 0 and yuan 0.
    EXPECT_EQ(window.list().cell(0, column::firstPrice), "0 (0)");
    // The store returns "0.00" for a free offer, and the cell shows the free text in place of a
    // number.
    EXPECT_EQ(window.list().cell(1, column::firstPrice), "免费"); // "0.00" from the store
}

// Switching the mode checkboxes alone leaves the cells untouched; only the next run redraws them
// in the new mode.
TEST_F(PriceStoreTest, TheDisplayModeCountsOnlyFromTheNextRun) {
    fakes::FakeWindow window;
    prepareWindow(window, "4.5", "rmbonly");
    const std::vector<std::string> ids = offers(2, 7);
    addSelectedRows(window, ids);
    queryAndWait(window);
    const std::vector<GameRow> afterFirst = window.list().rows();

    window.setChecked("rmbonly", false);
    window.setChecked("sourceonly", true);
    // The rows are compared just after the switch, before any run, and still hold the rmbonly
    // texts.
    EXPECT_EQ(window.list().rows(), afterFirst);

    queryAndWait(window);
    for (std::size_t row = 0; row < ids.size(); ++row) {
        for (const Region& region : regionTable()) {
            const PriceRecord& record = globals().priceTable[row];
            const std::string price = record.prices[region.index - 1];
            // A region that answered without the offer does not sell it, in either mode.
            const bool notSold = isNotSold(record, region.index);
            EXPECT_EQ(afterFirst[row][region.priceColumn],
                      notSold ? std::string(notSoldText)
                              : priceCellText(DisplayMode::RmbOnly, price, 4.5F));
            // In sourceonly the cell holds the raw price text; regions that answered without the
            // offer show the not-sold text in both runs.
            EXPECT_EQ(window.list().cell(static_cast<int>(row), region.priceColumn),
                      notSold ? std::string(notSoldText) : price);
        }
    }
}

// With no mode checked, the run still records both offers in the price table but sends no cell
// batch.
TEST_F(PriceStoreTest, NoCheckedModeWritesNothing) {
    fakes::FakeWindow window;
    prepareWindow(window, "4.5", "none");
    addSelectedRows(window, offers(2));
    queryAndWait(window);
    EXPECT_EQ(globals().priceTable.size(), 2u);
    EXPECT_TRUE(window.list().cellBatchSizes().empty());
    EXPECT_TRUE(window.list().enabled());
}

TEST_F(PriceStoreTest, AFailingRegionContributesNothingAndTheRunEnds) {
    // An offer with no quirk in any region, so every region except the faulted one must record a
    // rated price.
    const std::string id = findOffer([](const std::string& offer) {
        for (const std::string& country : demoCountries()) {
            if (demoRatingQuirk(offer, country) != RatingQuirk::None) {
                return false;
            }
        }
        return true;
    });
    struct Case {
        const char* name;
        RatingFault fault;
    };
    const Case cases[] = {
        {"reset", RatingFault::Reset},
        {"status 500", RatingFault::Status500},
        {"empty body", RatingFault::EmptyBody},
        {"not XML", RatingFault::NotXml},
        {"another root", RatingFault::OtherRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpGlobals();
        // Only KR fails, in one of five ways. The fault is cleared at the end of the round so it
        // does not carry over to other tests.
        store->setRatingFault("KR", c.fault);
        StatusWindow window;
        prepareWindow(window, "4.5", "sourceonly");
        addSelectedRows(window, {id});
        window.list().setCurrentRow(0);

        queryAndWait(window);

        ASSERT_EQ(globals().priceTable.size(), 1u);
        const PriceRecord& record = globals().priceTable[0];
        for (const Region& region : regionTable()) {
            const bool failed = region.countryCode == "KR";
            EXPECT_EQ(record.prices[region.index - 1],
                      failed ? std::string()
                             : demoRatedPrice(id, std::string(region.countryCode),
                                              std::string(region.currencyCode)))
                << region.countryCode;
        }
        // KR is the third price column. Its cell stays empty rather than showing the not-sold
        // text, because a failed region did not answer.
        EXPECT_EQ(window.list().cell(0, column::firstPrice + 2), "");
        EXPECT_TRUE(window.list().enabled());
        EXPECT_EQ(window.list().focusCount(), 1);
        // The run ended with the ranking of the current row.
        std::array<std::string, 23> cells;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            cells[k] = window.list().cell(0, column::firstPrice + static_cast<int>(k));
        }
        // All 23 rates are "4.5", matching the rate passed to prepareWindow, so the expected
        // ranking can be rebuilt from the cells alone.
        std::array<std::string, 23> rates;
        rates.fill("4.5");
        EXPECT_EQ(window.controlText("price"), sourcePriceRankingText(cells, rates));
        // ") < " requires at least two ranked regions, so the ranking ran despite the failure.
        EXPECT_TRUE(contains(window.controlText("price"), ") < "));
        store->setRatingFault("KR", RatingFault::None);
    }
}

TEST_F(PriceStoreTest, AnUnusableRateLeavesTheYuanAmountUnknownAndOutOfTheRanking) {
    const std::string id = findOffer([](const std::string& offer) {
        return demoRatingQuirk(offer, "TW") == RatingQuirk::None &&
               demoRatingQuirk(offer, "HK") == RatingQuirk::None &&
               demoRatingQuirk(offer, "KR") == RatingQuirk::None;
    });
    for (const char* mode : kModes) {
        SCOPED_TRACE(mode);
        setUpGlobals();
        fakes::FakeWindow window;
        prepareWindow(window, "4.5", mode);
        // TW's rate is "0" and HK's is not a number. Both must keep the source price, lose the
        // yuan amount and stay out of the ranking.
        window.setControlText("新台币_edit", "0"); // a failed rate update
        window.setControlText("港币_edit", "abc"); // typed by hand
        addSelectedRows(window, {id});
        window.list().setCurrentRow(0);

        queryAndWait(window);

        const std::string tw = demoRatedPrice(id, "TW", "TWD");
        const std::string hk = demoRatedPrice(id, "HK", "HKD");
        // sourceandrmb shows the source price with a no-rate marker, sourceonly shows the source
        // price alone, and rmbonly shows only the marker.
        const std::string want = std::string_view(mode) == "sourceandrmb" ? tw + " (无汇率)"
                                 : std::string_view(mode) == "sourceonly" ? tw
                                                                          : "无汇率";
        EXPECT_EQ(window.list().cell(0, column::firstPrice), want);
        EXPECT_NE(window.list().cell(0, column::firstPrice + 2), "");
        const std::string ranking = window.controlText("price");
        // Checks that neither bad rate turns into an infinite or not-a-number value in the
        // ranking.
        EXPECT_FALSE(contains(ranking, "inf")) << ranking;
        EXPECT_FALSE(contains(ranking, "nan")) << ranking;
        // Without a rate a region cannot be compared in yuan, in any mode.
        EXPECT_FALSE(contains(ranking, "台湾(")) << ranking;
        EXPECT_FALSE(contains(ranking, "香港(")) << ranking;
        EXPECT_TRUE(contains(ranking, ") < ")) << ranking;
    }
}

// Runs the same offer twice, in rmbonly and sourceonly, and expects the sourceonly ranking in the
// same region order as the yuan ranking. Each entry shows its source cell and currency code.
TEST_F(PriceStoreTest, TheSourceOnlyRankingIsInYuanToo) {
    // Rates as wide apart as the currencies' own: the order of the raw prices says nothing
    // about which region is cheapest.
    const std::array<const char*, 23> rates = {"4.35", "1.1",  "186.12",   "0.19", "15.6",   "10.8",
                                               "4.9",  "0.14", "0.128336", "0.11", "0.21",   "0.56",
                                               "1.45", "1.5",  "0.72",     "11.6", "2.5",    "0.19",
                                               "7.8",  "0.65", "12.3",     "1.2",  "3456.79"};
    const std::string id = findOffer([](const std::string& offer) {
        for (const std::string& country : demoCountries()) {
            if (demoRatingQuirk(offer, country) != RatingQuirk::None) {
                return false;
            }
        }
        return true;
    });
    // Each call resets the globals and uses a fresh window, so the two runs share only the store.
    auto rankingIn = [&](const char* mode) {
        setUpGlobals();
        fakes::FakeWindow window;
        prepareWindow(window, "4.5", mode);
        for (const Region& region : regionTable()) {
            // Region k's rate field gets rates[k-1]; the rates differ enough that sorting raw
            // prices would give a different order.
            window.setControlText(rateFieldName(region),
                                  rates[static_cast<std::size_t>(region.index - 1)]);
        }
        addSelectedRows(window, {id});
        window.list().setCurrentRow(0);
        queryAndWait(window);
        return std::make_pair(window.controlText("price"), window.list().rows()[0]);
    };
    const auto [yuanRanking, yuanRow] = rankingIn("rmbonly");
    const auto [sourceRanking, sourceRow] = rankingIn("sourceonly");

    // The regions in the order of the yuan ranking, each shown with its own price and code.
    std::string want;
    // Splits the yuan ranking at " < ". When find returns npos, substr takes the rest, and at
    // jumps to size() to end the loop.
    for (std::size_t at = 0; at < yuanRanking.size();) {
        const std::size_t next = yuanRanking.find(" < ", at);
        const std::string entry = yuanRanking.substr(at, next - at);
        at = next == std::string::npos ? yuanRanking.size() : next + 3;
        // The region name is the entry text before "("; it is matched against the price column
        // names.
        const std::string name = entry.substr(0, entry.find('('));
        const Region* region = nullptr;
        for (const Region& r : regionTable()) {
            if (r.priceColumnName == name) {
                region = &r;
            }
        }
        ASSERT_NE(region, nullptr) << entry;
        want += concatTexts(
            {name, "(", sourceRow[region->priceColumn], " ", region->currencyCode, ") < "});
    }
    want.resize(want.size() - 2);
    EXPECT_EQ(sourceRanking, want);
    EXPECT_NE(yuanRanking, "未查询/无价格/免费");
}

// The run report reaches the observer exactly once, before the final batch that writes all 46
// cells.
TEST_F(PriceStoreTest, TheObserverHearsTheRunBeforeTheCellsAreWritten) {
    fakes::FakeWindow window;
    prepareWindow(window, "4.5", "rmbonly");
    window.setControlText("越南盾_edit", "3456.78");
    const std::vector<std::string> ids = offers(2, 40);
    addSelectedRows(window, ids);
    std::vector<PriceRunReport> reports;
    std::vector<std::size_t> batchesSeen;
    setPriceRunObserver([&](const PriceRunReport& report) {
        reports.push_back(report);
        batchesSeen.push_back(window.list().cellBatchSizes().size());
    });

    queryAndWait(window);
    setPriceRunObserver({});

    ASSERT_EQ(reports.size(), 1u);
    // Heard before the final batch that writes every cell (the regions' own batches come first,
    // some perhaps still on their way to the window thread then).
    ASSERT_EQ(batchesSeen.size(), 1u);
    EXPECT_LT(batchesSeen[0], window.list().cellBatchSizes().size());
    EXPECT_EQ(window.list().cellBatchSizes().back(), 46u);
    const PriceRunReport& report = reports[0];
    std::vector<ReceivedPrice> want;
    // Expected entries come region by region in table order, and by offer id order within a
    // region; regions missing an offer add nothing for it.
    for (const Region& region : regionTable()) {
        const std::string country(region.countryCode);
        for (const std::string& id : ids) {
            const RatingQuirk quirk = demoRatingQuirk(id, country);
            if (quirk == RatingQuirk::Missing) {
                continue;
            }
            want.push_back({id, region.index,
                            quirk == RatingQuirk::WithoutFinalAmount
                                ? "0"
                                : demoRatedPrice(id, country, std::string(region.currencyCode))});
        }
    }
    ASSERT_EQ(report.received.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(report.received[i].offerId, want[i].offerId) << i;
        EXPECT_EQ(report.received[i].region, want[i].region) << i;
        EXPECT_EQ(report.received[i].priceText, want[i].priceText) << i;
    }
    // rateTexts[0] is region 1's rate from prepareWindow, and rateTexts[22] is the text set in the
    // field for region 23.
    EXPECT_EQ(report.rateTexts[0], "4.5");
    EXPECT_EQ(report.rateTexts[22], "3456.78");
}

// A window whose status line cannot be written once armed: the run fails on its way (the
// status line is first written as the run starts).
class FailingStatusWindow : public fakes::FakeWindow {
public:
    // Only writes to "status" throw once armed; every other control still goes to the base fake.
    void setControlText(std::string_view name, std::string_view text) override {
        if (armed.load() && name == "status") {
            throw std::runtime_error("status line gone");
        }
        FakeWindow::setControlText(name, text);
    }
    // Atomic, so the flag can be read without a data race by whichever thread performs the run's
    // status writes.
    std::atomic<bool> armed{false};
};

TEST_F(PriceStoreTest, ARunThatFailsOnItsWayLeavesTheListUsable) {
    FailingStatusWindow window;
    prepareWindow(window);
    addSelectedRows(window, offers(2));
    // Armed after setup, so only the run's own status writes throw.
    window.armed = true;

    queryAndWait(window);

    EXPECT_TRUE(window.list().enabled());
    // GE rather than EQ: the only requirement is that focus returns at least once after the
    // failure.
    EXPECT_GE(window.list().focusCount(), 1);
    EXPECT_EQ(window.list().cell(0, column::firstPrice), ""); // it failed before the cells
    // The next run starts as usual.
    window.armed = false;
    store->clearRequests();
    queryAndWait(window);
    EXPECT_EQ(ratingRequests().size(), 23u);
}

// What a progress text says of the regions still awaited: those it names and how many there
// are; nothing when it is no progress text.
struct Awaited {
    std::vector<int> named;
    std::size_t count = 0;
};
// Returns nothing for any text that is not a progress text, such as a ranking.
std::optional<Awaited> awaitedIn(const std::string& text) {
    const std::string head = "正在查询 ";
    const std::string tail = " 区域的价格";
    const std::string countedTail = " 个区域的价格";
    // The tail without its leading space ends both forms, the plain one and the counted one, so
    // this check lets both through.
    if (!text.starts_with(head) || !text.ends_with(tail.substr(1))) {
        return std::nullopt;
    }
    Awaited awaited;
    std::string names;
    // A " 等 " marks the counted form. The count is the text between that marker and the counted
    // tail: for the first progress text it is "23".
    if (const std::size_t more = text.find(" 等 "); more != std::string::npos) {
        if (!text.ends_with(countedTail)) {
            return std::nullopt;
        }
        names = text.substr(head.size(), more - head.size());
        const std::string count =
            text.substr(more + 5, text.size() - countedTail.size() - more - 5); // " 等 " is 5 bytes
        awaited.count = static_cast<std::size_t>(std::stoi(count));
    } else if (text.ends_with(tail)) {
        // Plain form: the names run from after the head to before the tail, and the count is taken
        // from them below.
        names = text.substr(head.size(), text.size() - head.size() - tail.size());
    } else {
        return std::nullopt;
    }
    const std::string separator = "、";
    std::size_t from = 0;
    while (true) {
        const std::size_t at = names.find(separator, from);
        // Splits the names at each "、"; a name not in the table becomes 0.
        awaited.named.push_back(regionIndexOfName(names.substr(from, at - from)));
        if (at == std::string::npos) {
            break;
        }
        from = at + separator.size();
    }
    // Only the plain form leaves count at 0; then every awaited region is named, so the count is
    // the number of names.
    if (awaited.count == 0) {
        awaited.count = awaited.named.size();
    }
    return awaited;
}

TEST_F(PriceStoreTest, TheStatusLineNamesTheRegionsStillAwaited) {
    // A delay per answer spreads the answers out, so the status line shows several progress texts
    // before the run ends.
    store->setRatingDelay(20);
    StatusWindow window;
    prepareWindow(window);
    addSelectedRows(window, offers(1));

    queryAndWait(window);

    const std::vector<std::string> texts = window.statusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), awaitedText(allRegions()));
    EXPECT_EQ(texts.front(), "正在查询 台湾、香港、韩国、新加坡、日本 等 23 个区域的价格");
    // Starts as "all 23 named, 23 awaited", so the first progress text is checked against every
    // region.
    Awaited last{allRegions(), allRegions().size()};
    int progress = 0;
    for (const std::string& text : texts) {
        const auto awaited = awaitedIn(text);
        if (!awaited) {
            continue; // the ranking, refreshed as regions arrive
        }
        ++progress;
        const std::vector<int>& regions = awaited->named;
        // Each text names min(count, 5) regions, in table order, and each name is one the table
        // knows.
        EXPECT_EQ(regions.size(), std::min<std::size_t>(awaited->count, 5)) << text;
        EXPECT_TRUE(std::is_sorted(regions.begin(), regions.end())) << text;
        EXPECT_FALSE(std::count(regions.begin(), regions.end(), 0)) << text;
        // Each names fewer regions, all still awaited before.
        if (last.count == last.named.size()) {
            EXPECT_TRUE(
                std::includes(last.named.begin(), last.named.end(), regions.begin(), regions.end()))
                << text;
        }
        // Apart from the first text, which repeats the full set, each progress text must await
        // strictly fewer regions than the one before.
        EXPECT_TRUE(progress == 1 || awaited->count < last.count) << text;
        last = *awaited;
    }
    EXPECT_GE(progress, 2);
    // Answers that complete together are shown together, so the last text may still name a few
    // regions; it names fewer than the first.
    EXPECT_LT(last.count, allRegions().size());
    // No row was made current, so the price control keeps its text for having no current row.
    EXPECT_EQ(window.controlText("price"), "未查询/无价格/免费"); // the details of no current row
    // The progress is gone: the status line says what was queried and how long it took.
    const std::string done = window.controlText("status");
    EXPECT_TRUE(done.starts_with("已查询 1 个游戏 · 23 区 · 用时 ")) << done;
    EXPECT_TRUE(done.ends_with(" 秒")) << done;
}

} // namespace
} // namespace pricewren
