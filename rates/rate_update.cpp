/*
 * Fetches a rate for every region currency in one run and reports how it went. updateRates builds
 * a RateSourceRun and calls rateFor once per currency in region order, passing each result to the
 * progress callback. rateFor asks the chosen source first and then the others in kRateSources
 * order, skipping sources already down. fromEuroRates fetches the reference file once and caches
 * it, while fromPageSite makes one request per currency. Every failure goes through fail into a
 * per-source tally, which isDown, problems and, through the result, rateUpdateSummary and
 * rateProblemText read; a stop during a request leaves the tallies as they were.
 */
#include "rates/rate_update.h"

#include "prices/region_table.h"
#include "rates/euro_reference_rates.h"
#include "rates/rate_store.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pricewren {

namespace {

// Past this many currencies the summary counts the ones it could not update instead of naming
// them: the status line is one line.
constexpr std::size_t namedMissingCurrencies = 5;

const std::vector<std::string>& regionCurrencies() {
    // Built on the first call and reused after that; it is the list of currencies the euro file is
    // asked for.
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> out;
        for (const Region& region : regionTable()) {
            out.emplace_back(region.currencyCode);
        }
        return out;
    }();
    return codes;
}

std::string failureText(RateFailure failure, int status) {
    switch (failure) {
    case RateFailure::NoAnswer:
        return "无法连接";
    case RateFailure::HttpStatus:
        // status is read only in this case.
        return concatTexts({"HTTP ", formatInteger(status)});
    case RateFailure::NoRate:
        return "页面中没有汇率";
    case RateFailure::NotRatesFile:
        return "不是汇率文件";
    case RateFailure::NoYuan:
        return "文件中没有人民币汇率";
    case RateFailure::BadDate:
        return "文件日期无效";
    case RateFailure::DateOutOfRange:
        return "文件日期不在合理范围";
    case RateFailure::UnusableRate:
        return "汇率超出可用范围";
    }
    // Reached only for a failure value outside the named ones.
    return {};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        // The separator goes only between parts: an empty list gives "", and a part after an empty
        // first part gets no separator.
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

} // namespace

std::string isoDate(const platform::Date& date) {
    const auto padded = [](int value, std::size_t width) {
        std::string digits = formatInteger(value);
        // Pads short numbers with zeros and never cuts long ones: year 5 gives "0005", and
        // 2020-8-5 gives "2020-08-05".
        return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
    };
    return concatTexts(
        {padded(date.year, 4), "-", padded(date.month, 2), "-", padded(date.day, 2)});
}

std::string rateProblemText(const RateSourceProblem& problem) {
    std::string reason = failureText(problem.failure, problem.status);
    // gave above zero means the source served other currencies, so the count of failed ones comes
    // first, as in "1 种货币: HTTP 500".
    if (problem.gave > 0) {
        reason = concatTexts({formatInteger(problem.failed), " 种货币: ", reason});
    }
    return concatTexts({rateSourceName(problem.source), "(", reason, ")"});
}

RateSourceRun::RateSourceRun(std::optional<RateSource> chosen, RateEndpoints endpoints,
                             platform::Date today, RateAsking asking, std::stop_token stop)
    : chosen_(chosen), endpoints_(std::move(endpoints)), todayDate_(today), today_(isoDate(today)),
      asking_(std::move(asking)), stop_(std::move(stop)) {}

bool RateSourceRun::isPlausibleFileDay(std::string_view day) const {
    using namespace std::chrono;
    const year_month_day today{year(todayDate_.year),
                               month(static_cast<unsigned>(todayDate_.month)),
                               std::chrono::day(static_cast<unsigned>(todayDate_.day))};
    const std::optional<platform::Date> file = readIsoDate(day);
    // An invalid run day, such as a default Date, accepts any file day, even one that does not
    // parse; this check runs before the file's own.
    if (!today.ok()) {
        return true;
    }
    if (!file) {
        return false;
    }
    const sys_days fileDay{year_month_day{year(file->year),
                                          month(static_cast<unsigned>(file->month)),
                                          std::chrono::day(static_cast<unsigned>(file->day))}};
    const sys_days now{today};
    // The window runs from 366 days back to one day ahead: today 2026-12-13 accepts 2025-12-12
    // through 2026-12-14.
    return fileDay <= now + days(1) && fileDay >= now - days(maxEuroRatesAgeDays);
}

void RateSourceRun::fail(RateSource source, RateFailure failure, int status) {
    Tally& t = tally(source);
    ++t.failed;
    // Only the latest failure and status are kept, while failed counts every failure.
    t.failure = failure;
    t.status = status;
    // Only a source that did not answer at all is given up; one that answered may have the next
    // currency. An exchange ended by a stop says nothing about the source.
    if (failure == RateFailure::NoAnswer && !stop_.stop_requested()) {
        t.down = true;
    }
}

SourcedRate RateSourceRun::fromEuroRates(std::string_view code) {
    constexpr RateSource ecb = RateSource::Ecb;
    if (!euroRates_) {
        EuroRatesAnswer answer = fetchEuroRates(endpoints_[static_cast<std::size_t>(ecb)],
                                                regionCurrencies(), code, asking_, stop_);
        // This returns without caching and without a tally, so the source is neither failed nor
        // down.
        if (stop_.stop_requested() && answer.status == 0) {
            return {}; // asked again by nobody: the run ends
        }
        // One file serves the whole run, whatever it held: asking again would give the same.
        if (answer.status == 0) {
            fail(ecb, RateFailure::NoAnswer, 0);
        } else if (answer.status != 200) {
            fail(ecb, RateFailure::HttpStatus, answer.status);
        } else if (answer.badDate) {
            fail(ecb, RateFailure::BadDate, answer.status);
        } else if (!answer.readable) {
            fail(ecb, RateFailure::NotRatesFile, answer.status);
        } else if (!isPlausibleFileDay(answer.date)) {
            // A file from the future or from long ago gives no rate of today: none is taken.
            fail(ecb, RateFailure::DateOutOfRange, answer.status);
            // With nothing left in the maps, each later currency finds no rate here and adds no
            // further failure.
            answer.perYuan.clear();
            answer.unusable.clear();
        } else if (!answer.hasYuan) {
            fail(ecb, RateFailure::NoYuan, answer.status);
        }
        // The answer is cached whatever it held, so no later currency in the run fetches the file
        // again.
        euroRates_ = std::move(answer);
    }
    const auto found = euroRates_->perYuan.find(std::string(code));
    if (found == euroRates_->perYuan.end()) {
        const auto& unusable = euroRates_->unusable;
        if (std::find(unusable.begin(), unusable.end(), code) != unusable.end()) {
            // Carried, but at a rate no field would use: a fault of the file, and the other
            // sources are asked as for a currency it does not carry.
            fail(ecb, RateFailure::UnusableRate, euroRates_->status);
        }
        return {}; // not carried: the other sources give it, and the file did nothing wrong
    }
    ++tally(ecb).gave;
    const std::string& date = euroRates_->date;
    // An empty file date falls back to the run's day.
    return {found->second, ecb, date.empty() ? today_ : date};
}

SourcedRate RateSourceRun::fromPageSite(RateSource source, std::string_view code) {
    const RateAnswer answer =
        fetchRateFrom(source, code, endpoints_[static_cast<std::size_t>(source)], asking_, stop_);
    // The rate must be both present and inside the usable range; its leading number is what gets
    // checked.
    if (answer.rate != noRate && isUsableRatePerYuan(leadingNumber(answer.rate))) {
        ++tally(source).gave;
        return {answer.rate, source, today_};
    }
    // A request cut off by a stop records nothing, so the source is not marked down.
    if (stop_.stop_requested() && answer.status == 0) {
        return {};
    }
    // A rate text outside the range is checked before the status, so it is reported as
    // UnusableRate.
    if (answer.rate != noRate) {
        fail(source, RateFailure::UnusableRate, answer.status);
    } else if (answer.status == 0) {
        fail(source, RateFailure::NoAnswer, 0);
    } else if (answer.status != 200) {
        fail(source, RateFailure::HttpStatus, answer.status);
    } else {
        fail(source, RateFailure::NoRate, answer.status);
    }
    return {};
}

SourcedRate RateSourceRun::rateFor(std::string_view code) {
    if (!chosen_) {
        // With nothing chosen there is no request, and the empty SourcedRate holds the no-rate
        // text.
        return {};
    }
    // For example, when the second source is chosen the order is second, first, third and so on.
    std::vector<RateSource> order{*chosen_};
    for (RateSource other : kRateSources) {
        if (other != *chosen_) {
            order.push_back(other);
        }
    }
    for (RateSource source : order) {
        // A stop skips every remaining source, so the currency gets the empty SourcedRate.
        if (isDown(source) || stop_.stop_requested()) {
            continue;
        }
        const SourcedRate rate =
            source == RateSource::Ecb ? fromEuroRates(code) : fromPageSite(source, code);
        // A result counts as found only when it names its source.
        if (rate.source) {
            return rate;
        }
    }
    return {};
}

std::vector<RateSourceProblem> RateSourceRun::problems() const {
    std::vector<RateSourceProblem> out;
    for (RateSource source : kRateSources) {
        const Tally& t = tally(source);
        // A source that only gave rates is left out of the list.
        if (t.failed > 0) {
            out.push_back({source, t.failure, t.status, t.failed, t.gave});
        }
    }
    return out;
}

int RateUpdateResult::updated() const {
    int count = 0;
    for (const SourcedRate& rate : rates) {
        count += rate.source ? 1 : 0;
    }
    return count;
}

std::string rateUpdateSummary(const RateUpdateResult& result, bool saved) {
    const int all = static_cast<int>(result.rates.size());
    // Saving failed even though every rate came, so the save-failed text takes the place of the
    // whole summary.
    if (!saved && result.updated() == all) {
        return std::string(rateSaveFailedText);
    }
    // A failed save with no new rates falls through to the normal summary, because nothing new was
    // lost.
    if (!saved && result.updated() > 0) {
        // Some rates came and none could be kept: said after what the run did.
        return concatTexts({rateUpdateSummary(result, true), ";汇率无法保存到 Tarn.ini"});
    }
    std::vector<std::string> failed;
    for (const RateSourceProblem& problem : result.problems) {
        failed.push_back(rateProblemText(problem));
    }
    const std::string failedText =
        failed.empty() ? std::string() : concatTexts({"失败的来源: ", joined(failed, "、")});
    const int updated = result.updated();
    // With every currency updated, any failures are only the detours on the way.
    if (updated == all) {
        return failed.empty() ? std::string(rateUpdateDoneText)
                              : concatTexts({rateUpdateDoneText, " ", failedText});
    }
    std::vector<std::string> missing;
    for (const Region& region : regionTable()) {
        if (!result.rates[static_cast<std::size_t>(region.index - 1)].source) {
            missing.emplace_back(region.currencyCode);
        }
    }
    // Up to 5 missing codes are named; from 6 on only their count is given.
    const std::string kept =
        missing.size() <= namedMissingCurrencies
            ? concatTexts({"未更新的 ", joined(missing, "、"), " 保留原值"})
            : concatTexts(
                  {"其余 ", formatInteger(static_cast<long long>(missing.size())), " 种保留原值"});
    std::string text = concatTexts(
        {"汇率更新未完成: 已更新 ", formatInteger(updated), "/", formatInteger(all), " 种,", kept});
    // With nothing chosen no request was made, so this note stands where the failure list would
    // be.
    if (!result.chosen) {
        text += ";未选择汇率接口";
    } else if (!failed.empty()) {
        text += concatTexts({";", failedText});
    }
    return text;
}

RateUpdateResult updateRates(const RateUpdateInput& input, const RateUpdateProgress& progress,
                             std::stop_token stop) {
    RateUpdateResult result;
    result.chosen = input.chosen;
    RateSourceRun run(input.chosen, input.endpoints, input.today, progress.asking, stop);
    for (const Region& region : regionTable()) {
        // The stop is checked before each currency; currencies not reached keep the default
        // SourcedRate. A stop that arrives during the last currency ends the loop without setting
        // stopped.
        if (stop.stop_requested()) {
            result.stopped = true;
            break;
        }
        const auto index = static_cast<std::size_t>(region.index - 1);
        result.rates[index] = run.rateFor(region.currencyCode);
        if (progress.got) {
            // Called for failed currencies too, with the no-rate SourcedRate.
            progress.got(index, result.rates[index]);
        }
    }
    for (RateSource source : kRateSources) {
        // Only sources marked down go into failedSources, in kRateSources order; sources that
        // merely failed appear in problems.
        if (run.isDown(source)) {
            result.failedSources.push_back(source);
        }
    }
    result.problems = run.problems();
    return result;
}

} // namespace pricewren
