#include "listui/selection_details.h"

#include "prices/price_cells.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

namespace pricewren {

namespace {

struct LocaleName {
    std::string_view code;
    std::string_view name;
};

// In the order the replacements are made.
constexpr std::array<LocaleName, 28> kLocaleNames{{
    {"da_dk", "丹麦文"},
    {"de_de", "德文"},
    {"en_us", "英文(美国)"},
    {"en_gb", "英文(英国)"},
    {"en_ca", "英文(加拿大)"},
    {"es_es", "西班牙语(西班牙)"},
    {"es_mx", "西班牙语(墨西哥)"},
    {"fi_fi", "芬兰语"},
    {"fr_ca", "法语(加拿大)"},
    {"fr_fr", "法语(法国)"},
    {"it_it", "意大利语"},
    {"ja_jp", "日文"},
    {"ko_kr", "韩文"},
    {"nl_nl", "荷兰语"},
    {"no_no", "挪威语"},
    {"pl_pl", "波兰文"},
    {"pt_br", "葡萄牙语(巴西)"},
    {"pt_pt", "葡萄牙语(葡萄牙)"},
    {"ru_ru", "俄文"},
    {"sv_se", "瑞典语"},
    {"th_th", "泰语"},
    {"cs_cz", "捷克语"},
    {"ar_sa", "阿拉伯语"},
    {"tr_tr", "土耳其语"},
    {"el_gr", "希腊语"},
    {"hu_hu", "马扎尔语"},
    {"zh_tw", "繁体中文"},
    {"zh_cn", "简体中文"},
}};

constexpr std::string_view kCaptionHead = "当前选中游戏的价格排序 - ";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text, after white space and an optional sign, starts with a decimal number
// (a digit, or a point followed by a digit): the texts that leadingNumber reads as themselves
// rather than as "no number".
bool startsWithNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i < text.size() && isDigit(text[i])) {
        return true;
    }
    return i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]);
}

// Whether the leading number is too large for a double (leadingNumber reads such a text as 0,
// the same as a text that is too small, which is a true 0).
bool overflows(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\n\r\f\v+");
    if (start == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(start);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc::result_out_of_range) {
        return false;
    }
    const std::string_view number(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    const std::size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos) {
        return exponent + 1 < number.size() && number[exponent + 1] != '-';
    }
    // Without an exponent only a long whole part can be out of range.
    const std::string_view whole = number.substr(0, number.find('.'));
    return whole.find_first_of("123456789") != std::string_view::npos;
}

struct RankedEntry {
    std::string text; // "name|shown amount"
    double amount;
    std::int64_t olderFromMs = 0; // the query time of an older price; 0 for a current one
};

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + formatInteger(value);
}

// "12-13 19:40", local time.
std::string shortLocalTime(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return twoDigits(parts.tm_mon + 1) + "-" + twoDigits(parts.tm_mday) + " " +
           twoDigits(parts.tm_hour) + ":" + twoDigits(parts.tm_min);
}

std::string olderNoteOf(const std::vector<RankedEntry>& shown) {
    std::vector<std::int64_t> times;
    times.reserve(shown.size());
    for (const RankedEntry& entry : shown) {
        times.push_back(entry.olderFromMs);
    }
    return olderPricesNote(times);
}

// Sorts by amount, cheapest first, and writes at most the 10 cheapest.
std::string rankingOf(std::vector<RankedEntry> entries) {
    // Bubble sort: a pair is swapped only when the first is strictly dearer, so equal amounts
    // keep region order.
    int bound = static_cast<int>(entries.size());
    bool swapped = true;
    while (swapped && bound > 1) {
        swapped = false;
        for (int i = 0; i + 1 < bound; ++i) {
            auto& a = entries[static_cast<std::size_t>(i)];
            auto& b = entries[static_cast<std::size_t>(i + 1)];
            if (a.amount > b.amount) {
                std::swap(a, b);
                swapped = true;
            }
        }
        --bound;
    }

    std::string text;
    const std::size_t shown = std::min<std::size_t>(entries.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        text += entries[i].text;
        text += ") < ";
        text = replaceAll(text, "|", "(");
    }
    if (text.empty()) {
        return std::string(noRankingText);
    }
    text.resize(text.size() - 2);
    entries.resize(shown);
    return olderNoteOf(entries) + text;
}

} // namespace

std::string olderPricesNote(const std::vector<std::int64_t>& olderFromMs) {
    std::int64_t earliest = 0;
    std::size_t older = 0;
    for (const std::int64_t at : olderFromMs) {
        if (at != 0) {
            ++older;
            earliest = earliest == 0 ? at : std::min(earliest, at);
        }
    }
    if (older == 0) {
        return {};
    }
    return older == olderFromMs.size() ? "旧价格(查询于 " + shortLocalTime(earliest) + "): "
                                       : "含旧价格(最早查询于 " + shortLocalTime(earliest) + "): ";
}

std::string languageNames(std::string_view locales) {
    std::string text = asciiLower(locales);
    for (const LocaleName& locale : kLocaleNames) {
        text = replaceAll(text, locale.code, locale.name);
    }
    return text;
}

std::string priceEntry(std::string_view cell, std::string_view regionName) {
    if (cell.empty() || cell == "0" || cell == " (0)") {
        return {};
    }
    const std::size_t open = cell.find('(');
    if (open == std::string_view::npos) {
        return concatTexts({regionName, "|", cell});
    }
    std::string_view inside = cell.substr(open + 1);
    inside = inside.substr(0, inside.find('('));
    return concatTexts({regionName, "|", removeAll(inside, ")")});
}

std::optional<double> entryAmount(std::string_view entry) {
    const std::size_t bar = entry.find('|');
    if (bar == std::string_view::npos) {
        return 0.0;
    }
    std::string_view piece = entry.substr(bar + 1);
    piece = piece.substr(0, piece.find('|'));
    if (!startsWithNumber(piece) || overflows(piece)) {
        return std::nullopt;
    }
    const double amount = leadingNumber(piece);
    if (!std::isfinite(amount)) {
        return std::nullopt;
    }
    return amount;
}

std::string rankingText(const std::array<std::string, 23>& priceCells,
                        const OlderPrices& olderPrices) {
    // An empty first cell means the row has not been priced.
    if (priceCells[0].empty()) {
        return std::string(noRankingText);
    }
    std::vector<RankedEntry> entries;
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        std::string entry = priceEntry(priceCells[slot], region.priceColumnName);
        if (entry.empty()) {
            continue;
        }
        // A free game ranks first of all and says so.
        if (priceCells[slot] == freeText) {
            entries.push_back({std::move(entry), 0.0, olderPrices[slot]});
        } else if (std::optional<double> amount = entryAmount(entry)) {
            entries.push_back({std::move(entry), *amount, olderPrices[slot]});
        }
    }
    return rankingOf(std::move(entries));
}

std::string sourcePriceRankingText(const std::array<std::string, 23>& priceCells,
                                   const std::array<std::string, 23>& rateTexts,
                                   const OlderPrices& olderPrices) {
    if (priceCells[0].empty()) {
        return std::string(noRankingText);
    }
    std::vector<RankedEntry> entries;
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        // A cell written with both currencies ("590 (135.2)") still has its price in front.
        const std::string_view cell = priceCells[slot];
        const std::string_view price = trimSpaces(cell.substr(0, cell.find('(')));
        if (price == freeText) {
            entries.push_back(
                {concatTexts({region.priceColumnName, "|", freeText}), 0.0, olderPrices[slot]});
            continue;
        }
        // The texts of "no price", and a price without a number, take no place in the ranking.
        if (price.empty() || price == "0" || !startsWithNumber(price) || overflows(price)) {
            continue;
        }
        const std::optional<std::string> yuan = yuanAmount(price, readRate(rateTexts[slot]));
        if (!yuan) {
            continue;
        }
        entries.push_back(
            {concatTexts({region.priceColumnName, "|", price, " ", region.currencyCode}),
             leadingNumber(*yuan), olderPrices[slot]});
    }
    return rankingOf(std::move(entries));
}

SelectionDetails selectionDetails(const SelectedOffer& offer, PriceDisplay display,
                                  const std::array<std::string, 23>& rateTexts) {
    SelectionDetails details;
    details.languages = languageNames(offer.locales);
    details.caption = concatTexts({kCaptionHead, offer.displayName});
    // Only source-currency prices in the cells: the ranking still compares yuan amounts.
    details.ranking = display == PriceDisplay::sourceOnly
                          ? sourcePriceRankingText(offer.priceCells, rateTexts, offer.olderPrices)
                          : rankingText(offer.priceCells, offer.olderPrices);
    return details;
}

} // namespace pricewren
