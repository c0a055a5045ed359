/*
 * Converts the rate fields' texts and origins to the entries of the settings section and back, and
 * derives the field tool tips, the caption and the notes on old rates. To save, rateEntries writes
 * each held rate, then the update time as "Y/M/D", then a "CODE.Origin" entry of "word,date,rate".
 * To load, storedRates reads the rates back, and storedOrigins trusts an origin entry only while
 * its rate part still equals the stored rate. Texts and origins are arrays indexed by region index
 * minus one, so both must come in the same region-table order. ratesAgeDays then measures age from
 * the ISO dates those origins hold.
 */
#include "rates/rate_store.h"

#include "prices/region_table.h"
#include "rates/rate_sources.h"
#include "rates/rate_update.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

#include <charconv>
#include <chrono>

namespace pricewren {

namespace {

// Written by originValue and matched by storedOrigins, so both sides see the same word.
constexpr std::string_view manualWord = "manual";

// Needs the whole text to be one decimal integer: "08" gives 8, while "8x", "" and values that
// overflow int give none. A leading '+' or a space also gives none.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<platform::Date> validDate(std::optional<int> year, std::optional<int> month,
                                        std::optional<int> day) {
    // The ranges are checked before the casts to unsigned below, so a negative month or day cannot
    // wrap into a large value.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                          std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    // Rejects days the month lacks, such as February 30 or April 31, which the 1..31 check above
    // lets through.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return platform::Date{*year, *month, *day};
}

// Expects a valid date; its callers pass only dates that came through validDate.
std::chrono::sys_days dayOf(const platform::Date& date) {
    return std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
        std::chrono::day(static_cast<unsigned>(date.day))));
}

// The parts of a text split at every separator.
std::vector<std::string_view> parts(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // An empty text gives one empty part, and a trailing separator gives an empty last part:
    // "2020/8/5" gives three parts and "2020/8/" also gives three, the last one empty.
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// A text counts as a rate unless it is empty or exactly the no-rate text.
bool holdsRate(std::string_view text) {
    return !text.empty() && text != noRate;
}

} // namespace

RateOrigin fetchedOrigin(const SourcedRate& rate) {
    if (!rate.source) {
        // Without a source the origin is Unknown with an empty date, so it shows no tip and adds
        // nothing to the age.
        return {};
    }
    return {RateOrigin::Kind::Source, *rate.source, rate.date};
}

RateOrigin typedOrigin(const platform::Date& today) {
    // The source stays at its default; it is read only for the Source kind.
    return {RateOrigin::Kind::Manual, RateSource::Cha123, isoDate(today)};
}

std::string rateOriginTip(const RateOrigin& origin) {
    switch (origin.kind) {
    case RateOrigin::Kind::Source:
        return concatTexts({"来源: ", rateSourceName(origin.source), " ", origin.date});
    case RateOrigin::Kind::Manual:
        return concatTexts({"手动 ", origin.date});
    case RateOrigin::Kind::Unknown:
        // An empty text here is what makes keptRateTip show its note alone.
        return origin.date.empty() ? std::string() : concatTexts({"来源: 未记录 ", origin.date});
    }
    // Reached only for a kind outside the three named values.
    return {};
}

std::string keptRateTip(const RateOrigin& origin) {
    const std::string tip = rateOriginTip(origin);
    constexpr std::string_view kept = "本次更新未取得新汇率,仍为原值";
    return tip.empty() ? std::string(kept) : concatTexts({tip, "\n", kept});
}

std::string storedDate(const platform::Date& date) {
    // formatInteger gives no padding, so 2020-08-05 is written "2020/8/5". readStoredDate also
    // accepts "2020/08/05", because wholeNumber parses leading zeros.
    return concatTexts(
        {formatInteger(date.year), "/", formatInteger(date.month), "/", formatInteger(date.day)});
}

std::optional<platform::Date> readStoredDate(std::string_view text) {
    const std::vector<std::string_view> p = parts(text, '/');
    // Two or four parts, such as "2020/8" or "2020/8/5/1", are not a stored date.
    if (p.size() != 3) {
        return std::nullopt;
    }
    return validDate(wholeNumber(p[0]), wholeNumber(p[1]), wholeNumber(p[2]));
}

std::optional<platform::Date> readIsoDate(std::string_view text) {
    const std::vector<std::string_view> p = parts(text, '-');
    // The widths must be exactly 4, 2 and 2, so "2020-8-5" is refused here even though it names a
    // real day.
    if (text.size() != 10 || p.size() != 3 || p[0].size() != 4 || p[1].size() != 2 ||
        p[2].size() != 2) {
        return std::nullopt;
    }
    return validDate(wholeNumber(p[0]), wholeNumber(p[1]), wholeNumber(p[2]));
}

std::string originKey(std::string_view code) {
    return concatTexts({code, ".Origin"});
}

std::string originValue(const RateOrigin& origin, std::string_view rate) {
    std::string_view word;
    if (origin.kind == RateOrigin::Kind::Source) {
        word = rateSourceKey(origin.source);
    } else if (origin.kind == RateOrigin::Kind::Manual) {
        word = manualWord;
    }
    // An Unknown origin has an empty word, so it is written as ",2020-08-05,7.1"; storedOrigins
    // reads that empty word back as Unknown.
    return concatTexts({word, ",", origin.date, ",", rate});
}

ProfileEntries rateEntries(const RateTexts& texts) {
    ProfileEntries entries;
    for (const Region& region : regionTable()) {
        // Region indices start at 1, so region 1 reads texts[0].
        const std::string& rate = texts[static_cast<std::size_t>(region.index - 1)];
        if (rate != noRate) {
            entries.emplace_back(region.currencyCode, rate);
        }
    }
    return entries;
}

ProfileEntries rateEntries(const RateTexts& texts, const platform::Date& today) {
    // Every origin here is Unknown with an empty date, so this writes only the rates and the
    // update time.
    return rateEntries(texts, RateOrigins{}, today);
}

ProfileEntries rateEntries(const RateTexts& texts, const RateOrigins& origins,
                           const std::optional<platform::Date>& today) {
    // The rate entries come first, then the update time, then the origin entries.
    ProfileEntries entries = rateEntries(texts);
    if (today) {
        entries.emplace_back(updateTimeKey, storedDate(*today));
    }
    for (const Region& region : regionTable()) {
        const auto index = static_cast<std::size_t>(region.index - 1);
        const RateOrigin& origin = origins[index];
        // Nothing known is nothing to keep. A rate of unknown source is dated by the update
        // time: it needs a date of its own only when that time moves on.
        const bool known =
            origin.kind != RateOrigin::Kind::Unknown || (today.has_value() && !origin.date.empty());
        // For example, an Unknown rate dated "2020-08-05" is saved as ",2020-08-05,rate" only when
        // a new update time is written, so it keeps its older date once the update time moves on.
        if (holdsRate(texts[index]) && known) {
            entries.emplace_back(originKey(region.currencyCode), originValue(origin, texts[index]));
        }
    }
    return entries;
}

RateTexts storedRates(const RateSettings& rates) {
    RateTexts texts;
    for (const Region& region : regionTable()) {
        texts[static_cast<std::size_t>(region.index - 1)] = rates.rate(region.currencyCode);
    }
    return texts;
}

RateOrigins storedOrigins(const RateSettings& rates) {
    RateOrigins origins;
    std::string updated;
    if (rates.updateTime) {
        // If the update time is missing or does not parse, every held rate starts with an empty
        // date.
        if (const auto day = readStoredDate(*rates.updateTime)) {
            updated = isoDate(*day);
        }
    }
    for (const Region& region : regionTable()) {
        RateOrigin& origin = origins[static_cast<std::size_t>(region.index - 1)];
        const std::string rate = rates.rate(region.currencyCode);
        if (!holdsRate(rate)) {
            // A currency without a rate keeps the default Unknown origin with no date.
            continue;
        }
        // The update time is the fallback date, and it stays whenever the origin entry below is
        // refused.
        origin.date = updated;
        const std::string kept = rates.rate(originKey(region.currencyCode));
        const std::vector<std::string_view> p = parts(kept, ',');
        // For example, a stored rate "7.1" beside "ip138,2026-12-11,7.2" is treated as changed
        // since that origin was written.
        if (p.size() != 3 || p[2] != rate) {
            continue; // none kept, or kept for another rate
        }
        const std::optional<platform::Date> day = readIsoDate(p[1]);
        // A date that is present but is not a "YYYY-MM-DD" day refuses the whole entry.
        if (!p[1].empty() && !day) {
            continue;
        }
        if (p[0] == manualWord && day) {
            origin = {RateOrigin::Kind::Manual, RateSource::Cha123, std::string(p[1])};
        } else if (const auto source = rateSourceFromKey(p[0]); source && day) {
            origin = {RateOrigin::Kind::Source, *source, std::string(p[1])};
        } else if (p[0].empty()) {
            origin = {RateOrigin::Kind::Unknown, RateSource::Cha123, std::string(p[1])};
        }
    }
    return origins;
}

std::string rateCaption(const RateSettings& rates) {
    // The stored update text is shown as it is, not parsed again.
    return concatTexts({rateCaptionPrefix, rates.updateTime.value_or(std::string(neverUpdated))});
}

std::optional<int> ratesAgeDays(const RateTexts& texts, const RateOrigins& origins,
                                const platform::Date& today) {
    // Checks today first, so dayOf below is given a valid day.
    const std::optional<platform::Date> now = validDate(today.year, today.month, today.day);
    if (!now) {
        return std::nullopt;
    }
    std::optional<std::chrono::sys_days> oldest;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!holdsRate(texts[i])) {
            continue;
        }
        // Rates whose origin has no readable date do not count, so the age comes only from dated
        // rates.
        if (const auto day = readIsoDate(origins[i].date)) {
            const std::chrono::sys_days d = dayOf(*day);
            if (!oldest || d < *oldest) {
                oldest = d;
            }
        }
    }
    if (!oldest) {
        return std::nullopt;
    }
    // For example, today 2026-12-13 with an oldest date of 2026-12-01 gives 12. A date after today
    // gives a negative value.
    return static_cast<int>((dayOf(*now) - *oldest).count());
}

std::string staleRatesText(std::optional<int> ageDays) {
    // The comparison is strict: 7 days gives no text and 8 days does.
    if (!ageDays || *ageDays <= staleRateDays) {
        return {};
    }
    return concatTexts({"汇率已 ", formatInteger(*ageDays), " 天未更新"});
}

std::string staleRankingText(std::optional<int> ageDays, std::string_view money) {
    // Uses the same threshold as staleRatesText, so the two notes appear and disappear together.
    if (!ageDays || *ageDays <= staleRateDays) {
        return {};
    }
    return concatTexts({money, "金额按 ", formatInteger(*ageDays), " 天前的旧汇率折算"});
}

} // namespace pricewren
