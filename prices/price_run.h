#pragma once
// The price run: the selected games' final prices in all 23 regions, asked of the store's rating
// service at once, kept in the price table and turned into the texts of the price cells in the
// display mode. Inputs are values, progress goes through a callback and the outcome is a value;
// whoever starts a run reads the window before and writes it after.

#include "prices/price_cells.h"
#include "prices/price_run_report.h"
#include "prices/region_table.h"
#include "support/globals/program_globals.h"
#include "support/http/request_batch.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pricewren {

inline constexpr std::size_t kMaxSelectedRows = 300;

// Why a run cannot start; checked in this order.
enum class PriceRunRefusal {
    None,
    MissingRate, // a rate field is empty
    TooManyRows, // more than kMaxSelectedRows rows selected
};
PriceRunRefusal checkPriceRun(const std::array<std::string, kRegionCount>& rateTexts,
                              std::size_t selectedRows);
// The message that tells the user why ("" for None).
std::string_view refusalText(PriceRunRefusal refusal);

// "正在查询 台湾、香港 区域的价格": the regions (1..23) still awaited, in the order given, by
// their names in the list; past five, the first five and how many in all ("正在查询 台湾、香港、
// 韩国、新加坡、日本 等 23 个区域的价格").
std::string awaitedRegionsText(const std::vector<int>& regions);
// "已放弃等待 日本 区域的价格".
std::string givenUpRegionsText(const std::vector<int>& regions);
// The regions' names in the list, in the order given, joined with "、".
std::string regionNames(const std::vector<int>& regions);

// How long the run waits for the regions still silent once the latest answer has come, when
// most regions have answered; then it gives them up. A run whose every region (or most of them)
// is slow ends at the requests' own deadline.
inline constexpr std::chrono::milliseconds kLateRegionGiveUp{15000};

struct PriceRunInput {
    std::vector<std::string> offerIds;               // the selected rows' offers, in row order
    std::array<std::string, kRegionCount> rateTexts; // the rate fields, in region order
    std::optional<DisplayMode> mode;                 // none checked: no cell is written
    std::vector<PriceRecord> table;                  // the price table before the run
    std::string dataRegion;                          // the data region's country code, or empty
    BatchOptions batch;                              // its stop token ends the run
    std::chrono::milliseconds lateRegionGiveUp = kLateRegionGiveUp;
};

// (column, text) of a row's price cells.
using CellTexts = std::vector<std::pair<int, std::string>>;

// Price cell texts to write, by the offer a row holds, in the mode and with the rates below.
struct PriceCells {
    std::unordered_map<std::string, CellTexts> byOffer;
    DisplayMode mode = DisplayMode::SourceAndRmb;
    std::array<double, kRegionCount> rates{};
};

// The cells of the regions (1..23) of a record.
CellTexts cellsOfRecord(const PriceRecord& record, const std::vector<int>& regions,
                        DisplayMode mode, const std::array<double, kRegionCount>& rates);

// What a run has to show after a burst of answers.
struct PriceRunProgress {
    std::vector<int> awaited;        // regions still awaited, in region order
    std::optional<PriceCells> cells; // the arrived regions' cells; none without a display mode
    const std::vector<PriceRecord>* table = nullptr; // the table now (valid during the call)
};
using PriceRunProgressSink = std::function<void(const PriceRunProgress&)>;

struct PriceRunStats {
    long connections = 0;
    std::size_t answerCap = 0;       // the largest answer body each region was allowed
    std::size_t largestBodyRead = 0; // the longest answer body the run read
    int answersTooLarge = 0;         // answers refused for passing the cap
    std::vector<int> givenUpRegions; // regions (1..23) given up, in region order
    // Regions (1..23) whose request failed: no connection, an error status, an answer that was
    // not the rating service's or was too large. In region order; given-up regions not included.
    std::vector<int> failedRegions;
    bool storeUnreachable = false;     // every region failed without a connection to the store
    int answeredRegions = 0;           // regions whose rating answer was read
    int invalidPrices = 0;             // results whose amount was no price ("NaN", "-5", ...)
    std::chrono::milliseconds took{0}; // from the run's start to its end
};

struct PriceRunResult {
    std::vector<PriceRecord> table; // the price table after the run
    PriceRunReport report;          // for whoever keeps a record of runs
    PriceRunStats stats;
    // Every cell of the selected rows, of every region not given up; none without a mode.
    std::optional<PriceCells> cells;
    // What the status line keeps: what failed, if anything, then how many games and regions
    // were queried and how long it took ("已查询 3 个游戏 · 23 区 · 用时 1.2 秒").
    std::string statusText;
    bool stopped = false; // the run was asked to stop before every region was in
};

// The status line's text at the end of a run, from its stats: what failed ("价格查询失败: 无法
// 连接商店", the regions that did not answer, the regions given up, a cancelled query) and, when
// any region answered, "已查询 N 个游戏 · K 区 · 用时 X 秒"; invalid prices are counted last.
std::string runEndText(const PriceRunStats& stats, std::size_t games, bool stopped,
                       bool olderPricesShown);

// Asks the 23 regions at once and reads each answer as it arrives: its results (only for the
// offers asked) go into the table, which ends as if the regions had been applied in region
// order, whatever order they answered in. After each burst of answers onProgress (on the calling
// thread) hears the regions still awaited and the arrived regions' cells. A region still silent
// lateRegionGiveUp after the latest answer, when most regions have answered, is given up: it
// changes nothing. Blocks until the last answer, the give-up or the stop.
PriceRunResult runPrices(PriceRunInput input, const PriceRunProgressSink& onProgress = {});

} // namespace pricewren
