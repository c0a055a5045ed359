#pragma once
// The rate update run: every currency of the region table from the chosen source, as a value.
// The run shows nothing itself: whoever starts it is told of each request and each rate as they
// come (to show them) and gets the whole result at the end (to keep it and to say how it went).

#include "platform/platform.h"
#include "rates/rate_sources.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view rateUpdateDoneText =
    "汇率查询完成,已保存方便下次使用! (长时间不更新可能微小有误差)";

// "2026-12-13".
std::string isoDate(const platform::Date& date);

struct SourcedRate {
    std::string rate{noRate};
    std::optional<RateSource> source; // none when no source had a rate
    // When the rate was published ("YYYY-MM-DD"): the file's own date for the euro reference
    // rates, the run's day for the sites; empty without a rate.
    std::string date;
};

// Why a source gave no rate.
enum class RateFailure {
    NoAnswer,       // no connection, a time-out: the source is down for the rest of the run
    HttpStatus,     // an answer other than 200
    NoRate,         // a page without a usable rate for the currency
    NotRatesFile,   // an answer that is no euro reference rates file
    NoYuan,         // a rates file without a sound yuan rate: no rate can be made from it
    BadDate,        // a rates file whose date is no calendar day
    DateOutOfRange, // ... whose day lies after tomorrow or more than a year back
    UnusableRate,   // a rate no field would use (beyond the usable bounds)
};

// How far back the euro reference rates file's day may lie: a file older than this is a stale
// copy, not the day's rates.
inline constexpr int maxEuroRatesAgeDays = 366;

// What went wrong with one source during a run: the last failure seen, and how many of the
// currencies it was asked for it failed and gave.
struct RateSourceProblem {
    RateSource source = RateSource::Cha123;
    RateFailure failure = RateFailure::NoAnswer;
    int status = 0; // with HttpStatus
    int failed = 0;
    int gave = 0;
    bool operator==(const RateSourceProblem&) const = default;
};

// "IP138(无法连接)", "91guzhi(HTTP 503)", "欧洲央行(文件中没有人民币汇率)",
// "IP138(1 种货币: HTTP 500)" when it gave other currencies.
std::string rateProblemText(const RateSourceProblem& problem);

// One run's view of the sources. A source that gave no answer at all (no connection, a
// time-out) is down for the rest of the run and not asked again, so a dead site costs one
// time-out instead of one per currency. The euro reference rates file is fetched once, at the
// first currency that needs it; a currency the file does not carry is no failure of it. When
// the chosen source has no rate for a currency the others are asked, in selector order.
class RateSourceRun {
public:
    // chosen: the source of the rate-source selector, none when nothing is selected; today: the
    // date a site's rate is given.
    RateSourceRun(std::optional<RateSource> chosen, RateEndpoints endpoints,
                  platform::Date today = {}, RateAsking asking = {}, std::stop_token stop = {});

    // The rate of one currency, with the source it came from. With nothing chosen, "0" without
    // any request.
    SourcedRate rateFor(std::string_view code);

    bool isDown(RateSource source) const { return tally(source).down; }
    // The sources that failed at least once, in selector order.
    std::vector<RateSourceProblem> problems() const;

private:
    struct Tally {
        bool down = false;
        int failed = 0;
        int gave = 0;
        RateFailure failure = RateFailure::NoAnswer;
        int status = 0;
    };
    Tally& tally(RateSource source) { return tallies_[static_cast<std::size_t>(source)]; }
    const Tally& tally(RateSource source) const {
        return tallies_[static_cast<std::size_t>(source)];
    }
    void fail(RateSource source, RateFailure failure, int status);
    SourcedRate fromEuroRates(std::string_view code);
    SourcedRate fromPageSite(RateSource source, std::string_view code);

    // Whether the file's day is one the rates of today may carry: from a year back up to one day
    // ahead (time zones); any day when the run's day is not known.
    bool isPlausibleFileDay(std::string_view day) const;

    std::optional<RateSource> chosen_;
    RateEndpoints endpoints_;
    platform::Date todayDate_;
    std::string today_;
    RateAsking asking_;
    std::stop_token stop_;
    std::array<Tally, kRateSourceCount> tallies_{};
    std::optional<EuroRatesAnswer> euroRates_; // once fetched
};

struct RateUpdateInput {
    std::optional<RateSource> chosen; // none: nothing selected
    RateEndpoints endpoints;
    platform::Date today; // the day of the run
};

// What a run gives: the rate of every currency in region-table order ("0" and no source where
// no source had one), the sources that gave no answer at all during the run and every source
// that failed, in selector order.
struct RateUpdateResult {
    std::array<SourcedRate, 23> rates;
    std::vector<RateSource> failedSources;
    std::vector<RateSourceProblem> problems;
    std::optional<RateSource> chosen;
    bool stopped = false; // the run was asked to stop before it had every currency

    // How many currencies got a rate.
    int updated() const;
};

// The status line's text at the end of a run: the completion text when every currency got a
// rate (followed by the sources that failed on the way, if any); otherwise how many were
// updated, which kept their old values and which sources failed.
// `saved` false: the rates could not be written into the settings file, which the text then
// says instead of calling them saved.
std::string rateUpdateSummary(const RateUpdateResult& result, bool saved = true);

// Said when an update's rates could not be written into the settings file.
inline constexpr std::string_view rateSaveFailedText =
    "汇率查询完成,但无法写入 Tarn.ini: 新汇率未保存,下次启动仍使用原来的汇率";

struct RateUpdateProgress {
    RateAsking asking;                                                   // before each request
    std::function<void(std::size_t index, const SourcedRate& rate)> got; // region index - 1
};

// The run itself: each currency of the region table in order, whatever each one gives ("0"
// too). A stop ends it before the next request; the currencies not reached keep "0".
RateUpdateResult updateRates(const RateUpdateInput& input, const RateUpdateProgress& progress = {},
                             std::stop_token stop = {});

} // namespace pricewren
