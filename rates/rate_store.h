#pragma once
// What the rate fields keep between runs, as the settings value holds it (section "EX" of
// Tarn.ini: one key per currency and the date of the last update, and beside them, per currency,
// where and when its rate came from): the entries a save writes, the texts and origins a start-up
// puts back, the caption that shows the update time and the note on rates grown old.

#include "platform/platform.h"
#include "rates/rate_sources.h"
#include "settings/settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

struct SourcedRate;

inline constexpr std::string_view neverUpdated = "无";
inline constexpr std::string_view rateCaptionPrefix = "汇率设置 - 1人民币 - 本地汇率最后更新时间: ";
// Rates older than this many whole days are called old.
inline constexpr int staleRateDays = 7;

// The 23 rate texts, in region-table order.
using RateTexts = std::array<std::string, 23>;

// Where and when a rate field's value came from.
struct RateOrigin {
    enum class Kind {
        Unknown, // kept by an older copy of the program, or put in some other way
        Source,  // fetched from a rate source
        Manual,  // typed by hand
    };
    Kind kind = Kind::Unknown;
    RateSource source = RateSource::Cha123; // with Source
    std::string date;                       // "YYYY-MM-DD"; empty when not known
    bool operator==(const RateOrigin&) const = default;
};
using RateOrigins = std::array<RateOrigin, 23>;

// The rates in force: each currency's rate as written (units per yuan; empty where there is
// none) and where and when it came from, in region-table order. The program keeps one and hands
// it to whatever converts; the rate fields only show it and change it.
struct RateTable {
    RateTexts texts{};
    RateOrigins origins{};
    bool operator==(const RateTable&) const = default;
};

// The origin of a fetched rate; of a rate typed by hand on `today`.
RateOrigin fetchedOrigin(const SourcedRate& rate);
RateOrigin typedOrigin(const platform::Date& today);

// The tool tip of a field: "来源: 欧洲央行 2026-12-11", "来源: IP138 2026-12-13",
// "手动 2026-12-13", "来源: 未记录 2020-08-05" for a rate of an older file; empty when nothing
// is known.
std::string rateOriginTip(const RateOrigin& origin);
// The tool tip of a field whose currency got no new rate in the last update: its origin and
// that its value is the one it had.
std::string keptRateTip(const RateOrigin& origin);

// "2020/8/5": year, month and day without leading zeros.
std::string storedDate(const platform::Date& date);
// The day of a stored date ("2020/8/5") or of a "YYYY-MM-DD" date; none for anything else.
std::optional<platform::Date> readStoredDate(std::string_view text);
std::optional<platform::Date> readIsoDate(std::string_view text);

// The key beside a currency's rate that keeps its origin ("USD.Origin"), and its value: the
// source's word ("ecb", "ip138", ..., "manual", empty when unknown), the date and the rate it
// belongs to ("ecb,2026-12-11,0.138882"). An older copy of the program that changes the rate
// leaves the origin behind; the rate in it tells that the origin no longer holds.
std::string originKey(std::string_view code);
std::string originValue(const RateOrigin& origin, std::string_view rate);

// The entries a save writes into section "EX": every rate text except an exact "0" (no rate: a
// failed fetch never overwrites a rate kept from an earlier run; an empty text is an empty value),
// in region order, then the update time, then the origins of the rates that have one (of a rate
// of unknown source only its date, and only with a new update time).
ProfileEntries rateEntries(const RateTexts& texts);
ProfileEntries rateEntries(const RateTexts& texts, const platform::Date& today);
ProfileEntries rateEntries(const RateTexts& texts, const RateOrigins& origins,
                           const std::optional<platform::Date>& today);

// The stored rates in region order (empty where the settings have none).
RateTexts storedRates(const RateSettings& rates);
// The stored origins in region order: each currency's own where it belongs to the stored rate,
// otherwise unknown, dated by the stored update time (an older file, or one changed by an older
// copy of the program).
RateOrigins storedOrigins(const RateSettings& rates);

// The rate group box's caption: the prefix and the stored update time ("无" when there is none).
std::string rateCaption(const RateSettings& rates);

// How many whole days old the oldest dated rate in the fields is on `today`; none when no rate
// in use has a date.
std::optional<int> ratesAgeDays(const RateTexts& texts, const RateOrigins& origins,
                                const platform::Date& today);
// "汇率已 N 天未更新" for rates older than staleRateDays, empty otherwise; and the note of the
// ranking line, whose yuan amounts rest on those rates.
std::string staleRatesText(std::optional<int> ageDays);
// `money` names what the amounts are in ("人民币", or the home currency's name).
std::string staleRankingText(std::optional<int> ageDays, std::string_view money = "人民币");

} // namespace pricewren
