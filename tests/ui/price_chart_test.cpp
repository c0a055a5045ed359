/*
 * Exercises the price chart in two layers: free functions that turn a game's 23 per-region price
 * and rate texts into sorted, labelled bars, turn history entries into per-region lines, thin long
 * lines, pick a time-axis format and place a window beside an anchor; then PriceChartWindow
 * itself, fed through PriceChartSources callbacks that the fixture fills with fakes. The window
 * pulls prices and rate texts when a game is shown and asks for history through a callback whose
 * done handler may run at once or later. LaterHistory holds those questions open so the tests can
 * check which answers the window keeps and which it drops. Region numbers are 1-based, while the
 * arrays are indexed from 0.
 */
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "ui/price_chart_data.h"
#include "ui/price_chart_window.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDeadlineTimer>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScreen>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

// Passes the length explicitly, so a view that is not null-terminated converts correctly; the
// tests use it to compare Chinese region names with Qt strings.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One slot per region; for example, filled("0") gives every region a "0" rate, which the bars
// treat as having no rate (韩国 below gets no bar).
std::array<std::string, 23> filled(const std::string& text) {
    std::array<std::string, 23> texts;
    texts.fill(text);
    return texts;
}

// A record set with every kind of region: converted, without a rate, without a price.
struct KnownRecord {
    // Slots left empty mean no price, and such regions produce no bar.
    std::array<std::string, 23> prices;
    std::array<std::string, 23> rates = filled("0");
    KnownRecord() {
        // Slot 0 is region 1; 1990 ÷ 4.5 = 442.22 yuan.
        prices[0] = "1990.00"; // 台湾: 442.22
        rates[0] = "4.5";
        prices[1] = "268.00"; // 香港: 243.64
        rates[1] = "1.1";
        // Priced but left with the "0" rate, so it is absent from every expected bar list.
        prices[2] = "66000"; // 韩国: no rate
        prices[4] = "5000";  // 日本: 250
        rates[4] = "20";
        // A "0" price with a real rate also yields no bar.
        prices[7] = "0"; // 美元区: a result without an amount
        rates[7] = "0.14";
        rates[8] = "0.13"; // 欧元区: nothing received
        prices[9] = "50";  // 英国: 454.55
        rates[9] = "0.11";
    }
};

// Data regions here are 1-based region numbers: 1 is 台湾, 3 is 韩国 and 5 is 日本. Percentages are
// taken against the data region's amount; for example, 243.64 ÷ 442.22 ≈ 0.551 gives −45%, and
// 442.22 ÷ 250 ≈ 1.769 gives +77%.
TEST(PriceBars, CheapestFirstWithTheDifferenceToTheDataRegion) {
    const KnownRecord record;
    // One expected bar; dataRegion marks the bar that should be highlighted.
    struct Want {
        const char* name;
        double amount;
        const char* label;
        bool dataRegion;
    };
    struct Case {
        const char* what;
        int dataRegion;
        std::vector<Want> bars;
    };
    // The 韩国 case shows that a data region with no amount leaves every label as a bare amount and
    // marks no bar.
    const Case cases[] = {
        {"data region 台湾",
         1,
         {{"香港", 243.64, "243.64  −45%", false},
          {"日本", 250, "250  −43%", false},
          {"台湾", 442.22, "442.22  0%", true},
          {"英国", 454.55, "454.55  +3%", false}}},
        {"data region without a rate (韩国): amounts only",
         3,
         {{"香港", 243.64, "243.64", false},
          {"日本", 250, "250", false},
          {"台湾", 442.22, "442.22", false},
          {"英国", 454.55, "454.55", false}}},
        {"data region 日本",
         5,
         {{"香港", 243.64, "243.64  −3%", false},
          {"日本", 250, "250  0%", true},
          {"台湾", 442.22, "442.22  +77%", false},
          {"英国", 454.55, "454.55  +82%", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bar order stays cheapest first whatever the data region is; only the labels and the
        // marked bar change.
        const auto bars = priceBars(record.prices, record.rates, c.dataRegion);
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i].regionName, c.bars[i].name);
            EXPECT_DOUBLE_EQ(bars[i].amount, c.bars[i].amount);
            EXPECT_EQ(bars[i].label, c.bars[i].label);
            EXPECT_EQ(bars[i].dataRegion, c.bars[i].dataRegion);
        }
    }
}

// Three equal amounts are inserted out of order (slots 22, 3, 0); the ties must come back by
// region number, 1, 4, 23, so the sort has to be stable or key on the region.
TEST(PriceBars, EqualAmountsKeepRegionOrder) {
    std::array<std::string, 23> prices;
    prices[22] = "10";
    prices[3] = "10";
    prices[0] = "10";
    const auto bars = priceBars(prices, filled("1"), 0);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].region, 1);
    EXPECT_EQ(bars[1].region, 4);
    EXPECT_EQ(bars[2].region, 23);
}

// With cost settings, labels show the home-currency cost including the card fee, with a currency
// prefix. Excluded regions go to the end, labelled 不可购买 instead of a percentage, even though 日本
// would be cheapest; 268 ÷ 496.17 ≈ 0.540 gives −46%.
TEST(PriceBars, WhatAHongKongBuyerPaysWithTheUnusableRegionsLast) {
    const KnownRecord record;
    CostSettings cost;
    cost.homeCurrency = "HKD";
    cost.cardFeePercent = 2;
    cost.excludedCountries = {"JP"}; // the cheapest foreign shop
    // Data region 1 (台湾) stays the percentage reference after conversion.
    const auto bars = priceBars(record.prices, record.rates, 1, cost);
    std::vector<std::string> labels;
    for (const PriceBar& bar : bars) {
        // Joins name and label so one vector comparison checks both the order and the text.
        labels.push_back(bar.regionName + " " + bar.label);
    }
    // 香港 at its own price; 台湾 1990 ÷ 4.5 × 1.1 = 486.44 + 9.73; 英国 50 ÷ 0.11 × 1.1 =
    // 500.00 + 10.00; 日本 5000 ÷ 20 × 1.1 = 275.00 + 5.50, unusable.
    EXPECT_EQ(labels, (std::vector<std::string>{"香港 HK$268.00  −46%", "台湾 HK$496.17  0%",
                                                "英国 HK$510.00  +3%", "日本 HK$280.50  不可购买"}));
}

// Results are rounded to whole percents, with halves rounded away from zero: 99.5 gives −1% and
// 100.5 gives +1%, while 100.4 gives 0%. Negative results use the "−" minus sign rather than the
// ASCII hyphen. A zero or negative reference gives an empty string.
TEST(PercentDifference, WholePercentWithSign) {
    struct Case {
        double amount, reference;
        const char* text;
    };
    const Case cases[] = {
        {108, 100, "+8%"},  {77, 100, "−23%"},   {100, 100, "0%"},  {99.5, 100, "−1%"},
        {100.4, 100, "0%"}, {100.5, 100, "+1%"}, {0, 100, "−100%"}, {350, 100, "+250%"},
        {5, 0, ""},         {5, -1, ""},
    };
    for (const Case& c : cases) {
        // std::to_string shows both operands with six decimals, so the failing case is
        // identifiable.
        SCOPED_TRACE(std::to_string(c.amount) + " vs " + std::to_string(c.reference));
        EXPECT_EQ(percentDifference(c.amount, c.reference), c.text);
    }
}

// Every entry belongs to offer "A"; tests that go through the window's sources overwrite offerId
// with "KNOWN". A nullopt yuan amount stands for a result that had no rate.
HistoryEntry entry(std::int64_t run, std::int64_t ms, int region, std::optional<double> yuan) {
    HistoryEntry e;
    e.run = run;
    e.timeMs = ms;
    e.offerId = "A";
    e.region = region;
    e.yuanAmount = yuan;
    return e;
}

// Lines are ranked by their latest amount, cheapest first, and only the first five start shown. A
// region whose only amount is in an earlier run still gets a line and can rank first, as region 8
// at 50 does.
TEST(HistoryLines, OneLinePerRegionTheFiveCheapestShown) {
    std::vector<HistoryEntry> entries;
    // Seven regions in two runs; region k costs 100 - k in the second run, so the latest
    // amounts rank 7, 6, 5, 4, 3 cheapest; region 8 had an amount (the lowest) only in the
    // first run, region 9 none at all.
    for (int k = 1; k <= 7; ++k) {
        // Run 1 at 1000 ms costs 200 + k and run 2 at 5000 ms costs 100 − k, so region 7 (93)
        // ranks ahead of region 1 (99).
        entries.push_back(entry(1, 1000, k, 200.0 + k));
        entries.push_back(entry(2, 5000, k, 100.0 - k));
    }
    entries.push_back(entry(1, 1000, 8, 50.0));
    entries.push_back(entry(2, 5000, 9, std::nullopt)); // no rate: no line
    // Called without the optional arguments, which the next test passes explicitly.
    const auto lines = historyLines(entries);
    std::vector<std::string> names;
    std::vector<bool> shown;
    for (const auto& line : lines) {
        names.push_back(line.regionName);
        shown.push_back(line.shownAtFirst);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"美元区", "泰国", "俄罗斯", "日本", "新加坡", "韩国",
                                               "香港", "台湾"}));
    // Every region after the fifth starts hidden, however close its amount is.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true, false, false, false}));
    // 美元区 is the single-point line.
    ASSERT_EQ(lines[0].points.size(), 1u);
    // The point pairs the time in ms with the amount.
    EXPECT_EQ(lines[0].points[0], std::make_pair(std::int64_t{1000}, 50.0));
    EXPECT_EQ(lines[0].region, 8);
}

// Amounts are multiplied by unitsPerYuan for the home currency, so 100 × 0.2 = 20 and 90 × 0.2 =
// 18. Region 6 is excluded, so only region 2 (香港) remains.
TEST(HistoryLines, InTheHomeCurrencyWithoutUnusableRegions) {
    std::vector<HistoryEntry> entries = {entry(1, 1000, 2, 100.0), entry(1, 1000, 6, 50.0),
                                         entry(2, 5000, 2, 90.0)};
    CostConversion conversion;
    conversion.homeCurrency = "SGD";
    conversion.unitsPerYuan = {{"SGD", 0.2}};
    conversion.excludedRegions = {6};
    // The conversion is passed by pointer; the other history tests omit it.
    const auto lines = historyLines(entries, 5, &conversion);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].regionName, "香港");
    EXPECT_EQ(lines[0].points, (std::vector<std::pair<std::int64_t, double>>{{1000, 20.0},
                                                                             {5000, 18.0}}));
}

// thinLines splits a long line into at most the given number of spans and keeps only each span's
// lowest and highest point, so a 10,000-point line shrinks to about 200 points while its spikes
// survive.
TEST(ThinLines, EachSpanKeepsItsCheapestAndDearestPointInTimeOrder) {
    // A long line: a saw tooth over 10,000 points, thinned to 100 spans, next to a short line
    // that is left as it is.
    HistoryLine longLine;
    longLine.region = 1;
    for (int i = 0; i < 10000; ++i) {
        // A saw tooth between 100 and 149, plus one low spike (1.0) and one high spike (999.0)
        // placed inside different spans.
        const double amount = i == 4321 ? 1.0 : i == 8765 ? 999.0 : 100.0 + (i * 37) % 50;
        longLine.points.emplace_back(std::int64_t{i} * 1000, amount);
    }
    HistoryLine shortLine;
    shortLine.region = 2;
    shortLine.points = {{0, 5.0}, {5000000, 6.0}, {9999000, 7.0}};
    std::vector<HistoryLine> lines = {longLine, shortLine};
    // Lines are thinned in place; the three-point line is already under the limit.
    thinLines(lines, 100);

    EXPECT_EQ(lines[1].points, shortLine.points);
    const auto& kept = lines[0].points;
    // Between one and two points per span is allowed, because a span's minimum and maximum could
    // be the same point.
    ASSERT_LE(kept.size(), 200u);
    ASSERT_GE(kept.size(), 100u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    // Every span of 100 points keeps exactly its own extremes.
    for (int span = 0; span < 100; ++span) {
        SCOPED_TRACE(span);
        const auto from = longLine.points.begin() + span * 100;
        const auto [low, high] = std::minmax_element(
            from, from + 100, [](const auto& a, const auto& b) { return a.second < b.second; });
        std::vector<std::pair<std::int64_t, double>> inSpan;
        for (const auto& point : kept) {
            // Times are i × 1000 ms, so a span covers [its first time, its last time + 1).
            if (point.first >= from->first && point.first < (from + 99)->first + 1) {
                inSpan.push_back(point);
            }
        }
        ASSERT_EQ(inSpan.size(), 2u);
        EXPECT_EQ(std::min(inSpan[0].second, inSpan[1].second), low->second);
        EXPECT_EQ(std::max(inSpan[0].second, inSpan[1].second), high->second);
    }
    EXPECT_NE(std::find(kept.begin(), kept.end(), std::make_pair(std::int64_t{4321000}, 1.0)),
              kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), std::make_pair(std::int64_t{8765000}, 999.0)),
              kept.end());
}

// The format depends on the shown duration in ms. A day or more gives dates only, under a day adds
// HH:mm, and under ten minutes adds seconds. Each boundary is inclusive on the longer side:
// exactly 24 h shows dates only and exactly 10 minutes shows HH:mm.
TEST(HistoryTimeFormat, DatesWithTheTimeOfDayOnlyUnderADay) {
    constexpr std::int64_t minute = 60LL * 1000;
    constexpr std::int64_t hour = 60 * minute;
    const std::pair<std::int64_t, std::string_view> cases[] = {
        {2 * 365 * 24 * hour, "yyyy-MM-dd"}, {48 * hour, "yyyy-MM-dd"},
        {24 * hour, "yyyy-MM-dd"},           {24 * hour - 1, "yyyy-MM-dd HH:mm"},
        {2 * hour, "yyyy-MM-dd HH:mm"}, // a single run with its hour on either side
        {10 * minute, "yyyy-MM-dd HH:mm"},   {10 * minute - 1, "yyyy-MM-dd HH:mm:ss"},
        {5000, "yyyy-MM-dd HH:mm:ss"},
    };
    for (const auto& [shown, format] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(historyTimeFormat(shown), format);
    }
}

// The window goes right of the anchor if it fits, else left of it, else it is pushed inside the
// area. For the "room on the right" case, 500 + 770 = 1270 ≤ 1366 puts it at x 500. In the "left
// only" case, 800 − 770 = 30. Clamped cases end at 1366 − 770 = 596 and 728 − 714 = 14.
TEST(WindowPlaceBeside, RightElseLeftElseOverTheAnchorInsideTheArea) {
    const QRect laptop(0, 0, 1366, 728); // a 1366x768 screen less a 40 pixel panel
    const QRect second(1366, 0, 1920, 1080);
    const QSize chart(770, 714);
    struct Case {
        const char* what;
        QRect area;
        QRect anchor;
        QSize size;
        QRect placed;
    };
    // A size larger than the area returns the area itself. An anchor above the area has its y
    // clamped to 0.
    const Case cases[] = {
        {"room on the right", laptop, QRect(0, 10, 500, 400), chart, QRect(500, 10, 770, 714)},
        {"room on the left only", laptop, QRect(800, 0, 500, 400), chart, QRect(30, 0, 770, 714)},
        {"no room: against the right edge", laptop, QRect(100, 50, 1000, 700), chart,
         QRect(596, 14, 770, 714)},
        {"no room: against the left edge", laptop, QRect(300, 0, 1066, 700), chart,
         QRect(0, 0, 770, 714)},
        {"anchor above the area", laptop, QRect(0, -200, 300, 300), chart, QRect(300, 0, 770, 714)},
        {"larger than the area", laptop, laptop, QSize(2000, 1000), laptop},
        {"a screen right of another", second, QRect(1400, 100, 400, 300), QSize(300, 200),
         QRect(1800, 100, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = windowPlaceBeside(c.anchor, c.size, c.area);
        EXPECT_EQ(placed, c.placed);
        // Every placement must fit inside the area, which includes screens that do not start at x
        // 0.
        EXPECT_TRUE(c.area.contains(placed));
    }
}

// The fixture fakes every source. "KNOWN" has the full record; "NO-RATE" has only a 韩国 price
// without a rate; any other id has never been priced; the data region is 1 (台湾).
class PriceChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sources.prices =
            [this](const std::string& id) -> std::optional<std::array<std::string, 23>> {
            if (id == "KNOWN") {
                return record.prices;
            }
            if (id == "NO-RATE") {
                std::array<std::string, 23> prices;
                prices[2] = "66000"; // 韩国 has no rate
                return prices;
            }
            return std::nullopt;
        };
        // Rates are shared by all games.
        sources.rateTexts = [this] { return record.rates; };
        // Answered during the question, as a history that knows the answer at once would.
        sources.history = [this](const std::string& id, PriceChartSources::HistoryShape shape,
                                 PriceChartSources::HistoryDone done) {
            // Only "KNOWN" receives historyEntries, and done runs before sources.history returns,
            // which is the synchronous path; other ids get an empty history.
            done(shape(id == "KNOWN" ? historyEntries : std::vector<HistoryEntry>{}));
        };
        sources.dataRegion = [] { return 1; };
    }

    // Declared first, so it is constructed before and destroyed after the other members.
    test::UsesApp app_;
    KnownRecord record;
    // Read through this when the window asks, so a test must fill it before calling showGame.
    std::vector<HistoryEntry> historyEntries;
    PriceChartSources sources;
};

// The empty sentence confirms that the chart, not a message, is showing.
TEST_F(PriceChartWindowTest, BarsCheapestAtTheTopWithTheDataRegionInOrange) {
    PriceChartWindow window(sources);
    window.showGame("KNOWN", "Known Game");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("价格图表 - Known Game"));
    EXPECT_EQ(window.tabs()->tabText(0), QStringLiteral("当前价格"));
    EXPECT_EQ(window.tabs()->tabText(1), QStringLiteral("价格历史"));
    QChart* chart = window.priceChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(window.pricesSentence().isEmpty());

    // The category axis runs bottom-up: the dearest first, the cheapest last (at the top).
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    // The axis is the reverse of priceBars: 英国 is at the bottom and 香港, the cheapest, at the top.
    EXPECT_EQ(axis->categories(), (QStringList{q("英国"), q("台湾"), q("日本"), q("香港")}));
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart->series().value(0));
    ASSERT_NE(series, nullptr);
    QBarSet* set = series->barSets().value(0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count(), 4);
    // Index 0 of the bar set is the bottom bar (英国), and index 3 is the top (香港).
    EXPECT_DOUBLE_EQ(set->at(0), 454.55);
    EXPECT_DOUBLE_EQ(set->at(3), 243.64);
    EXPECT_EQ(set->selectedBars(), QList<int>{1}); // 台湾, second from the bottom
    // The data region is highlighted through the set's selected colour, so every other bar must
    // keep a different colour.
    EXPECT_EQ(set->selectedColor(), QColor(235, 106, 56));
    EXPECT_NE(set->color(), QColor(235, 106, 56));

    // barLabels keeps the priceBars order, cheapest first, unlike the axis.
    EXPECT_EQ(window.barLabels(),
              (QStringList{q("243.64  −45%"), q("250  −43%"), q("442.22  0%"), q("454.55  +3%")}));
}

// Uses a real PriceHistory on disk, with two runs 48 h apart and every rate "1", so the yuan
// amounts equal the price texts.
TEST_F(PriceChartWindowTest, HistoryLinesForTwoRunsFromTheDatabase) {
    const fs::path folder = testing::freshFolder("chart");
    {
        PriceHistory history(folder.string(), nullptr);
        auto rates = filled("1");
        PriceRunReport first;
        // The first run is 1,000,000 ms after the epoch.
        first.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1000000));
        first.rateTexts = rates;
        PriceRunReport second = first;
        second.time += std::chrono::hours(48);
        for (int k = 1; k <= 7; ++k) {
            // Each received item gives the offer id, the region and the price text.
            first.received.push_back({"KNOWN", k, std::to_string(200 + k)});
            second.received.push_back({"KNOWN", k, std::to_string(100 - k)});
        }
        history.record(first);
        history.record(second);
        // flush comes before entriesFor, so both runs are read back.
        history.flush();
        historyEntries = history.entriesFor("KNOWN");
    }
    // The history object was destroyed at the closing brace, before its folder is removed.
    fs::remove_all(folder);
    // Seven regions times two runs.
    ASSERT_EQ(historyEntries.size(), 14u);

    PriceChartWindow window(sources);
    window.showGame("KNOWN", "Known Game");
    QChart* chart = window.historyChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(window.historySentence().isEmpty());
    const auto all = chart->series();
    // Seven regions have amounts, so there are seven series.
    ASSERT_EQ(all.size(), 7);
    QStringList names;
    QList<bool> visible;
    for (QAbstractSeries* s : all) {
        names << s->name();
        visible << s->isVisible();
    }
    // The same ranking as historyLines: 泰国 (region 7, latest 93) comes first.
    EXPECT_EQ(names, (QStringList{q("泰国"), q("俄罗斯"), q("日本"), q("新加坡"), q("韩国"),
                                  q("香港"), q("台湾")}));
    EXPECT_EQ(visible, (QList<bool>{true, true, true, true, true, false, false}));
    auto* thai = qobject_cast<QLineSeries*>(all[0]);
    ASSERT_NE(thai, nullptr);
    // x is ms since the epoch and y is the amount: 207 = 200 + 7 and 93 = 100 − 7.
    EXPECT_EQ(thai->points(),
              (QList<QPointF>{QPointF(1000000, 207), QPointF(1000000 + 48.0 * 3600 * 1000, 93)}));
    // Two days apart: the time axis shows dates only.
    auto* times = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->format(), QStringLiteral("yyyy-MM-dd"));

    // Every region stays in the legend; a click shows a hidden one and hides a shown one.
    const auto markers = chart->legend()->markers();
    ASSERT_EQ(markers.size(), 7);
    for (QLegendMarker* marker : markers) {
        EXPECT_TRUE(marker->isVisible());
    }
    // markers[6] (台湾) starts hidden, as the sixth or later line; clicking shows its series, and
    // the marker itself never disappears.
    emit markers[6]->clicked();
    EXPECT_TRUE(all[6]->isVisible());
    EXPECT_TRUE(markers[6]->isVisible());
    emit markers[0]->clicked();
    EXPECT_FALSE(all[0]->isVisible());
    EXPECT_TRUE(markers[0]->isVisible());
}

// Three regions in a single run share one time, so the axis is widened to an hour on either side.
TEST_F(PriceChartWindowTest, OneRunShowsItsTimeOfDay) {
    for (int k = 1; k <= 3; ++k) {
        HistoryEntry e = entry(1, 1700000000000, k, 100.0 + k);
        e.offerId = "KNOWN";
        historyEntries.push_back(e);
    }
    PriceChartWindow window(sources);
    window.showGame("KNOWN", "Known Game");
    QChart* chart = window.historyChart();
    ASSERT_NE(chart, nullptr);
    auto* times = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->format(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // A 2 h span is under a day, so the format includes HH:mm.
    EXPECT_EQ(times->max().toMSecsSinceEpoch() - times->min().toMSecsSinceEpoch(), 2 * 3600 * 1000);
}

// The window is re-shown before each target. The "a" key must leave it open, and Escape must close
// it from the window, the tab widget or the current page alike.
TEST_F(PriceChartWindowTest, EscClosesTheWindowFromAnyOfItsWidgets) {
    PriceChartWindow window(sources);
    window.showGame("KNOWN", "Known Game");
    for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(window.tabs()),
                            window.tabs()->currentWidget()}) {
        window.show();
        ASSERT_TRUE(window.isVisible());
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(target, &other);
        EXPECT_TRUE(window.isVisible());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &esc);
        // The class name identifies which target failed.
        EXPECT_FALSE(window.isVisible()) << target->metaObject()->className();
    }
}

// Runs against the real primary screen, with anchors on the left, on the right and covering the
// whole available area.
TEST_F(PriceChartWindowTest, OpensBesideItsAnchorInsideTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // Anchors at the left, at the right and over the whole screen.
    const QRect anchors[] = {
        QRect(area.topLeft(), QSize(area.width() / 4, area.height() / 2)),
        QRect(area.right() - area.width() / 4, area.top() + 20, area.width() / 4, 100),
        area,
    };
    for (const QRect& at : anchors) {
        SCOPED_TRACE(at.x());
        QWidget anchor;
        anchor.setGeometry(at);
        anchor.show();
        PriceChartWindow window(sources);
        // A third of the width beside a quarter-wide anchor leaves room on at least one side.
        window.resize(area.width() / 3, area.height() / 2); // fits beside a quarter-wide anchor
        window.placeBeside(anchor);
        window.show();
        // Lets the window system settle the frame geometry after show.
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        // An anchor covering the whole area has to be overlapped, so only the narrow anchors are
        // checked.
        if (at.width() < area.width() / 2) {
            EXPECT_FALSE(window.frameGeometry().intersects(anchor.frameGeometry()));
        }
    }
}

// An empty id gives the no-game sentence on both tabs; an unknown id gives the never-priced one.
// "NO-RATE" has a price but no amount, and, because the fake history is empty for it, the history
// tab gets its own no-history sentence.
TEST_F(PriceChartWindowTest, SentencesInsteadOfEmptyAxes) {
    struct Case {
        const char* offerId;
        std::string_view prices;
        std::string_view history;
    };
    const Case cases[] = {
        {"", noGameSentence, noGameSentence},
        {"NEVER-PRICED", neverPricedSentence, neverPricedSentence},
        {"NO-RATE", noAmountSentence, noHistorySentence},
    };
    PriceChartWindow window(sources);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offerId);
        window.showGame("KNOWN", "Known Game"); // charts first, then the sentence replaces them
        ASSERT_NE(window.priceChart(), nullptr);
        window.showGame(c.offerId, "Other");
        EXPECT_EQ(window.priceChart(), nullptr);
        EXPECT_EQ(window.historyChart(), nullptr);
        EXPECT_EQ(window.pricesSentence(), q(c.prices));
        EXPECT_EQ(window.historySentence(), q(c.history));
        // The bars and labels from the earlier "KNOWN" chart must be cleared, not left behind.
        EXPECT_TRUE(window.bars().empty());
        EXPECT_TRUE(window.barLabels().isEmpty());
    }
}

// While pricesSettled returns false, showGame draws nothing. Once it turns true, the chart must
// appear while events are processed, within 10 s, without another showGame.
TEST_F(PriceChartWindowTest, WaitsForARunningPriceQuery) {
    bool settled = false;
    sources.pricesSettled = [&settled] { return settled; };
    PriceChartWindow window(sources);
    window.showGame("KNOWN", "Known Game");
    EXPECT_EQ(window.priceChart(), nullptr); // nothing read while the run writes
    settled = true;
    QDeadlineTimer deadline(10000);
    while (window.priceChart() == nullptr && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_NE(window.priceChart(), nullptr);
    EXPECT_EQ(window.bars().size(), 4u);
}

// A history read elsewhere: questions are kept until the test answers them. The answer is
// made on a thread of its own and handed back on the window's thread, as the wiring does.
class LaterHistory {
public:
    using Shape = PriceChartSources::HistoryShape;
    using Done = PriceChartSources::HistoryDone;

    // Records the id for asked() and keeps the question open until answerOne takes it.
    void ask(const std::string& offerId, Shape shape, Done done) {
        std::lock_guard lock(mutex_);
        asked_.push_back(offerId);
        waiting_.push_back({offerId, std::move(shape), std::move(done)});
    }
    // Returns a copy under the lock, so callers can inspect it while ask runs.
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Answers the oldest open question with `entries` for its game.
    bool answerOne(const std::function<std::vector<HistoryEntry>(const std::string&)>& entries) {
        // Questions are answered in the order asked.
        Question question;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                return false;
            }
            question = std::move(waiting_.front());
            waiting_.erase(waiting_.begin());
        }
        HistoryAnswer answer;
        // shape runs on a separate thread; join finishes it before done runs on the calling
        // thread, which keeps the by-reference captures valid.
        std::thread([&] { answer = question.shape(entries(question.offerId)); }).join();
        question.done(std::move(answer));
        return true;
    }

private:
    struct Question {
        std::string offerId;
        Shape shape;
        Done done;
    };
    // Guards both asked_ and waiting_.
    std::mutex mutex_;
    std::vector<std::string> asked_;
    std::vector<Question> waiting_;
};

// Processes events for up to 10 s; returns true only if exactly that many questions were asked.
bool pumpUntilAsked(LaterHistory& later, std::size_t questions) {
    QDeadlineTimer deadline(10000);
    while (later.asked().size() < questions && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return later.asked().size() == questions;
}

// Two years of runs four times a day for one game in all 23 regions: more points per line than
// the chart has pixels.
std::vector<HistoryEntry> longHistory(const std::string& offerId) {
    std::vector<HistoryEntry> entries;
    // 2920 runs = 2 × 365 × 4, each 21,600,000 ms (6 h) apart.
    for (int run = 0; run < 2920; ++run) {
        for (int k = 1; k <= 23; ++k) {
            // The amount moves within a band of 30 above 100 + k, so every line zigzags.
            HistoryEntry e =
                entry(run, std::int64_t{run} * 21600000, k, 100.0 + k + (run * 7 + k) % 30);
            e.offerId = offerId;
            entries.push_back(e);
        }
    }
    return entries;
}

// With questions held open, only one history question may be outstanding. Games shown meanwhile
// replace the wanted game rather than asking again.
TEST_F(PriceChartWindowTest, QuickRowChangesEndInOneQuestionForTheLastGame) {
    LaterHistory later;
    sources.history = [&later](const std::string& id, LaterHistory::Shape shape,
                               LaterHistory::Done done) {
        later.ask(id, std::move(shape), std::move(done));
    };
    PriceChartWindow window(sources);
    window.resize(700, 600);
    window.showGame("KNOWN", "Known Game");
    // Pending stays true until the answer for the shown game arrives.
    EXPECT_TRUE(window.historyPending());
    // Prices are drawn at once; the history tab waits blank for its own game's answer.
    EXPECT_NE(window.priceChart(), nullptr);
    EXPECT_EQ(window.historyChart(), nullptr);
    EXPECT_TRUE(window.historySentence().isEmpty());
    // Four more changes while the first question is open; none may raise a second question.
    for (const char* id : {"NO-RATE", "KNOWN", "NO-RATE", "SECOND"}) {
        window.showGame(id, id);
    }
    EXPECT_EQ(later.asked(), std::vector<std::string>{"KNOWN"}); // still the one question

    // The answer for a game no longer shown is dropped, and the last game is asked for.
    ASSERT_TRUE(later.answerOne(longHistory));
    ASSERT_TRUE(pumpUntilAsked(later, 2));
    EXPECT_EQ(later.asked(), (std::vector<std::string>{"KNOWN", "SECOND"}));
    EXPECT_EQ(window.historyChart(), nullptr);
    // SECOND's prices source returns nullopt, so the history tab shows the never-priced sentence
    // even while its question is open.
    EXPECT_EQ(window.historySentence(), q(neverPricedSentence)); // SECOND has no prices

    // Its answer: a long history, thinned to the chart's width and drawn without markers.
    ASSERT_TRUE(later.answerOne(longHistory));
    QDeadlineTimer deadline(10000);
    while (window.historyChart() == nullptr && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QChart* chart = window.historyChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(window.historyPending());
    ASSERT_EQ(chart->series().size(), 23);
    const auto markers = chart->legend()->markers();
    ASSERT_EQ(markers.size(), 23);
    for (int i = 0; i < 23; ++i) {
        auto* line = qobject_cast<QLineSeries*>(chart->series()[i]);
        ASSERT_NE(line, nullptr);
        if (!line->isVisible()) {
            emit markers[i]->clicked(); // a hidden line has its points once it is shown
        }
        EXPECT_TRUE(line->isVisible());
        EXPECT_FALSE(line->pointsVisible());
        // At most two points per pixel of width, with a 700-pixel floor.
        EXPECT_LE(line->count(), 2 * std::max(700, window.width()));
        // Fewer than the 2920 raw points, yet more than 30, so the thinning keeps the shape.
        EXPECT_LT(line->count(), 2920);
        EXPECT_GT(line->count(), 30);
    }
}

} // namespace
} // namespace pricewren
