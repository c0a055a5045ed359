/*
 * Runs the watch list check without a window. It sets up HTTP and the endpoint overrides, reads
 * Tarn.ini once, and requires a rate for every region. It takes the one-check lock of the data
 * folder, opens the watch store and runs checkWatchList. The helpers above the command turn remote
 * and computed values into terminal table cells or one JSON object per game. The alerts are
 * delivered through a desktop notifier made only when there is something to send. Then it prints
 * the result and returns its status; with waitForClicks it releases the lock and only afterwards
 * waits for clicks.
 */
#include "app/watch_check_command.h"

#include "app/notification_clicks.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "prices/landed_cost.h"
#include "prices/price_history.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "settings/settings_file.h"
#include "support/core/remote_text.h"
#include "support/core/utf8.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "watch/alert_delivery.h"
#include "watch/desktop_notifier.h"
#include "watch/watch_check.h"
#include "watch/watch_settings.h"
#include "watch/watch_store.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pricewren {

namespace {

// Raw bytes with no format string, so a '%' in remote text is written as it stands; no newline is
// added.
void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// An index outside the table gives an empty name, which a JSON line then shows as "".
std::string regionName(int k) {
    const Region* region = regionAt(k);
    return region != nullptr ? std::string(region->priceColumnName) : std::string();
}

std::string regionCode(int k) {
    const Region* region = regionAt(k);
    return region != nullptr ? std::string(region->countryCode) : std::string();
}

// QDateTime gives the machine's local time, so the date is the local calendar day of the moment.
std::string localDate(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::string localTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// A number for the JSON line with `decimals` places, or null for anything that is no sane
// figure (not finite, or beyond what any price or change can be): every byte written is checked.
std::string jsonNumber(double value, int decimals) {
    // NaN, infinities and anything of 1e15 or more print as null. Below that bound, a fixed figure
    // with two decimals fits easily in the 64-byte buffer.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return "null";
    }
    char digits[64];
    // Adding 0.0 turns -0.0 into +0.0, so a negative zero prints as "0.00" and not "-0.00".
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value + 0.0,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return "null";
    }
    return std::string(digits, end);
}

std::string percentText(double percent) {
    // Rounded to one place before formatting, e.g. 12.36 → 123.6 → 124 → 12.4 → "12.4".
    return jsonNumber(std::round(percent * 10) / 10, 1);
}

// Remote text (a name, a price text) as one table cell: no control or reordering characters
// that a terminal would act on, and no longer than a line can hold.
std::string tableCell(std::string_view text, std::size_t maxCharacters = kShownNameLength) {
    // The text is made plain before it is cut, so characters that are removed do not use up the
    // length.
    return cutText(plainRemoteText(text), maxCharacters);
}

// ---- JSON ------------------------------------------------------------------------------------

std::string jsonString(std::string_view raw) {
    // Invalid UTF-8 from outside becomes U+FFFD: every line is valid UTF-8, hence valid JSON.
    const std::string text = replaceInvalidUtf8(raw, "\xEF\xBF\xBD");
    // Only the quote, the backslash and bytes below 0x20 are escaped; other bytes, UTF-8 included,
    // pass as they are.
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One alert as the log holds it: the shop's own price and currency stay text, and the cost is a
// number or null.
std::string jsonAlert(const LoggedAlert& alert) {
    std::string out = "{\"kind\":" + jsonString(alertWord(alert.kind)) +
                      ",\"region\":" + jsonString(regionCode(alert.region)) +
                      ",\"price\":" + jsonString(alert.shopPrice) +
                      ",\"currency\":" + jsonString(alert.shopCurrency) +
                      ",\"cost\":" + jsonNumber(alert.amount, 2) +
                      ",\"costCurrency\":" + jsonString(alert.amountCurrency);
    // "previousLow" appears only when there was one; its date is null when its time is unknown.
    if (alert.previousLow) {
        out += ",\"previousLow\":{\"cost\":" + jsonNumber(*alert.previousLow, 2) +
               ",\"region\":" + jsonString(regionCode(alert.previousLowRegion)) + ",\"date\":" +
               (alert.previousLowMs ? jsonString(localDate(*alert.previousLowMs)) : "null") + "}";
    }
    return out + ",\"raisedAt\":" + jsonString(localTime(alert.raisedMs)) +
           ",\"text\":" + jsonString(alert.text) +
           ",\"state\":" + jsonString(deliveryStateText(alert.state)) + "}";
}

// One JSON object per game, ending in a newline, so the output is one object per line. Every key
// is always present except "targetCurrency".
std::string jsonLine(const CheckedGame& game, const std::vector<const LoggedAlert*>& alerts) {
    const WatchVerdict& v = game.verdict;
    std::string out =
        "{\"offerId\":" + jsonString(game.item.offerId) + ",\"name\":" + jsonString(game.item.name);
    // The cheapest price counted now is never a suspect one, so its "suspect" is always false.
    if (v.cheapestNow) {
        out += ",\"cheapest\":{\"region\":" + jsonString(regionCode(v.cheapestNow->region)) +
               ",\"regionName\":" + jsonString(regionName(v.cheapestNow->region)) +
               ",\"yuan\":" + jsonNumber(v.cheapestNow->yuan, 2) +
               ",\"price\":" + jsonString(v.cheapestNow->priceText) +
               ",\"currency\":" + jsonString(v.cheapestNow->currency) +
               ",\"cost\":" + jsonNumber(v.cheapestNow->cost, 2) +
               ",\"costCurrency\":" + jsonString(v.costCurrency) + ",\"suspect\":false}";
    } else {
        out += ",\"cheapest\":null";
    }
    // Prices held back as glitches until a later check sees them again.
    out += ",\"suspect\":" + std::string(v.suspect() ? "true" : "false") + ",\"suspects\":[";
    for (std::size_t i = 0; i < v.suspects.size(); ++i) {
        const WatchPrice& price = v.suspects[i];
        out += std::string(i ? "," : "") + "{\"region\":" + jsonString(regionCode(price.region)) +
               ",\"regionName\":" + jsonString(regionName(price.region)) +
               ",\"price\":" + jsonString(price.priceText) +
               ",\"currency\":" + jsonString(price.currency) +
               ",\"cost\":" + jsonNumber(price.cost, 2) +
               ",\"costCurrency\":" + jsonString(v.costCurrency) + ",\"suspect\":true}";
    }
    out += "]";
    // The last check asked the store for the game and no region sold it.
    out += ",\"delisted\":" + std::string(droppedByStore(game.item) ? "true" : "false");
    if (v.historicalLow) {
        out += ",\"historicalLow\":{\"region\":" + jsonString(regionCode(v.historicalLow->region)) +
               ",\"regionName\":" + jsonString(regionName(v.historicalLow->region)) +
               ",\"yuan\":" + jsonNumber(v.historicalLow->yuan, 2) +
               ",\"cost\":" + jsonNumber(v.historicalLow->cost, 2) +
               ",\"costCurrency\":" + jsonString(v.costCurrency) +
               ",\"date\":" + jsonString(localDate(v.historicalLow->timeMs)) + "}";
    } else {
        out += ",\"historicalLow\":null";
    }
    // The change is rounded to one decimal by percentText, or null when there is none.
    out += ",\"changePercent\":" + (v.changePercent ? percentText(*v.changePercent) : "null");
    out += ",\"target\":" + (game.item.target ? jsonNumber(*game.item.target, 2) : "null");
    // The target's currency is written only with a target, since a target is kept in the currency
    // it was typed in.
    if (game.item.target) {
        out += ",\"targetCurrency\":" + jsonString(game.item.targetCurrency);
    }
    out += ",\"badges\":[";
    const std::vector<std::string> badges = v.badges();
    for (std::size_t i = 0; i < badges.size(); ++i) {
        out += (i ? "," : "") + jsonString(badges[i]);
    }
    const std::string_view alert = alertWord(v.alert);
    // An empty alert word means no alert: then both "alert" and "alertText" are null.
    out += "],\"alert\":" + (alert.empty() ? "null" : jsonString(alert));
    out += ",\"alertText\":" +
           (alert.empty() ? std::string("null") : jsonString(alertExplanation(game)));
    // The game's alerts of this check as the log keeps them, each with its delivery.
    out += ",\"alerts\":[";
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        out += (i ? "," : "") + jsonAlert(*alerts[i]);
    }
    return out + "]}\n";
}

// ---- the table -------------------------------------------------------------------------------

// Columns a text takes in a terminal: East Asian wide characters take two.
std::size_t displayWidth(std::string_view text) {
    // The lead byte gives the sequence's length and first bits; the continuation bytes add six
    // bits each. For example "版" (U+7248, three bytes) counts 2 and "ab" counts 2. A stray
    // continuation byte counts as one column.
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = byte;
        std::size_t length = 1;
        if (byte >= 0xf0) {
            length = 4;
            code = byte & 0x07;
        } else if (byte >= 0xe0) {
            length = 3;
            code = byte & 0x0f;
        } else if (byte >= 0xc0) {
            length = 2;
            code = byte & 0x1f;
        }
        // The bound on i + j stops at a sequence cut short at the end. i then steps past the end,
        // and the loop ends.
        for (std::size_t j = 1; j < length && i + j < text.size(); ++j) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3f);
        }
        const bool wide =
            (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
            (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
            (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xff60) ||
            (code >= 0xffe0 && code <= 0xffe6) || (code >= 0x20000 && code <= 0x3fffd);
        width += wide ? 2 : 1;
        i += length;
    }
    return width;
}

std::string table(const std::vector<CheckedGame>& games) {
    std::vector<std::vector<std::string>> rows;
    // The amount column's currency is taken from the first game's verdict; with no games it is the
    // yuan.
    const std::string home =
        games.empty() ? std::string(kYuanCode) : games.front().verdict.costCurrency;
    // The amount column names what it holds: the yuan as before, or the buyer's own money.
    rows.push_back({"名称", "最低区域", home == kYuanCode ? "人民币" : "到手价 " + home, "原价",
                    "史低", "提醒", "可疑价格"});
    for (const CheckedGame& game : games) {
        const WatchVerdict& v = game.verdict;
        std::vector<std::string> row;
        // A game without a name is shown by its offer id.
        row.push_back(tableCell(game.item.name.empty() ? game.item.offerId : game.item.name));
        row.push_back(v.cheapestNow ? regionName(v.cheapestNow->region) : "-");
        row.push_back(v.cheapestNow ? moneyText(v.costCurrency, v.cheapestNow->cost) : "-");
        row.push_back(v.cheapestNow ? tableCell(v.cheapestNow->priceText, 24) + " " +
                                          tableCell(v.cheapestNow->currency, 8)
                                    : "-");
        row.push_back(v.historicalLow ? moneyText(v.costCurrency, v.historicalLow->cost) + " " +
                                            regionName(v.historicalLow->region) + " " +
                                            localDate(v.historicalLow->timeMs)
                                      : "-");
        // The alert column gives the alert's explanation, or else the delisted badge, or else "-".
        if (v.alert != AlertReason::None) {
            row.push_back(tableCell(alertExplanation(game), 160));
        } else {
            row.push_back(droppedByStore(game.item) ? std::string(badgeDelisted) : "-");
        }
        std::string suspects;
        for (const WatchPrice& price : v.suspects) {
            // The suspect badge comes before the first suspect price, with commas between the
            // later ones.
            suspects += (suspects.empty() ? std::string(badgeSuspect) : std::string(",")) + " " +
                        regionName(price.region) + " " + tableCell(price.priceText, 24) + " " +
                        tableCell(price.currency, 8);
        }
        row.push_back(suspects.empty() ? "-" : suspects);
        rows.push_back(std::move(row));
    }
    // Each column is as wide as its widest cell in display columns, the header included.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], displayWidth(row[c]));
        }
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                // The last column is not padded, so lines have no trailing spaces. For example,
                // with a column width of 6 and a cell width of 4, 4 spaces follow the cell: 2 to
                // fill it and 2 as the gap.
                line += std::string(widths[c] - displayWidth(row[c]) + 2, ' ');
            }
        }
        out += line + "\n";
    }
    return out;
}

// For tests that end the check at each of its stages: PRICEWREN_TEST_KILL_AT names the stage
// ("answered", "judged", "writing", "committed", "sent", "marked") at which the process kills
// itself, as a power cut or an OOM kill would end it.
std::function<void(std::string_view)> testStageHook() {
    const char* stage = std::getenv("PRICEWREN_TEST_KILL_AT");
    if (stage == nullptr || *stage == '\0') {
        // Without the variable, or with it empty, there is no hook and no stage ends the process.
        return nullptr;
    }
    return [wanted = std::string(stage)](std::string_view reached) {
        if (reached == wanted) {
            // Output is flushed first so that what was printed before the stage survives. SIGKILL
            // cannot be caught, so no destructor or cleanup runs.
            std::fflush(nullptr);
            ::raise(SIGKILL);
        }
    };
}

// The check's time: the system's, or for tests that cannot wait the hour a suspect price needs,
// PRICEWREN_TEST_CLOCK_AHEAD_MS later.
std::chrono::system_clock::time_point checkTime() {
    auto now = std::chrono::system_clock::now();
    if (const char* ahead = std::getenv("PRICEWREN_TEST_CLOCK_AHEAD_MS")) {
        std::int64_t ms = 0;
        const std::string_view text(ahead);
        // from_chars takes a leading integer: "60000" moves the clock a minute ahead, a negative
        // value moves it back, and text it cannot parse leaves the system time.
        if (std::from_chars(text.data(), text.data() + text.size(), ms).ec == std::errc()) {
            now += std::chrono::milliseconds(ms);
        }
    }
    return now;
}

} // namespace

int runWatchCheckCommand(bool json, bool waitForClicks, std::FILE* out, std::FILE* err) {
    // Each fatal case prints one prefixed line on err and ends with watchCheckImpossible.
    const auto fail = [err](const std::string& text) {
        print(err, "pricewren: " + text + "\n");
        return watchCheckImpossible;
    };
    if (!initHttp()) {
        return fail("网络功能无法初始化 (the HTTP layer could not be set up)");
    }
    // Overrides are loaded before any request is made.
    loadEndpointOverrides(platform::programFolder() + "/endpoints.ini");
    const std::string folder = platform::dataFolder();

    // Tarn.ini, read once for the whole check.
    const Settings settings = readSettings(settingsPath());
    // Notes about the settings are printed but do not stop the check.
    for (const std::string& note : settings.watch.notes) {
        print(err, "pricewren: " + note + "\n");
    }
    std::array<std::string, 23> rates;
    for (const Region& region : regionTable()) {
        std::string rate = settings.rates.rate(region.currencyCode);
        if (rate.empty()) {
            return fail("没有汇率,请先在程序中更新汇率 (no rate for " +
                        std::string(region.currencyCode) + " in " + settingsPath() + ")");
        }
        // Each region's rate goes to slot index - 1; a single region without a rate fails the
        // whole check.
        rates[static_cast<std::size_t>(region.index - 1)] = std::move(rate);
    }

    // One check at a time per data folder: two at once would send the same alert twice.
    platform::FileLock checking(folder + "/watch-check.lock", std::chrono::seconds(5));
    if (!checking.held()) {
        return fail(
            "另一个关注列表检查正在进行,本次未检查 (another check of this watch list is running)");
    }

    WatchStore store(folder, false);
    std::vector<std::string> notes;
    // The items are read before the open check, so their notes are printed even when opening
    // fails.
    const bool listed = !store.items(&notes).empty();
    for (const std::string& note : notes) {
        print(err, "pricewren: " + note + "\n");
    }
    // A missing file is simply no list; an existing file that cannot be opened is a failure of its
    // own.
    if (!store.isOpen() && platform::fileExists(store.path())) {
        return fail("关注列表无法打开 (" + store.path() + " could not be opened)");
    }
    if (!listed) {
        return fail("关注列表为空,请先在程序中加入关注列表 (no watch list in " + store.path() +
                    ")");
    }
    // The history's notes are printed as they come, without the program prefix.
    PriceHistory history(folder, [err](const std::string& note) { print(err, note + "\n"); });
    const ReadCostSettings cost =
        readCostSettings(settings.choices.homeCurrency, settings.choices.cardFeePercent,
                         settings.choices.excludedRegions);
    for (const std::string& note : cost.notes) {
        print(err, "pricewren: " + note + "\n");
    }
    // Costs are converted into the home currency, so the check cannot run without its rate.
    if (!homeCurrencyHasRate(rates, cost.settings)) {
        return fail("本币 " + cost.settings.homeCurrency +
                    " 没有汇率,无法换算 (no usable rate for the home currency)");
    }
    WatchCheckOptions options;
    options.rules.dropAlertPercent = settings.watch.dropPercent;
    options.rules.lowMarginPercent = settings.watch.lowMarginPercent;
    options.rules.costing = costConversion(cost.settings, rates);
    options.onStage = testStageHook();
    WatchCheckResult result = checkWatchList(store, &history, rates, options, checkTime());
    // Unreachable prices and unwritten results both fail, and nothing is printed or delivered
    // then.
    if (!result.reached) {
        return fail("无法连接商店,未能检查价格 (the store's rating service did not answer with "
                    "prices)");
    }
    if (!result.written) {
        return fail("价格数据无法写入,本次检查不提醒 (the history or the watch list could not be "
                    "written; the next check decides afresh)");
    }

    // The alert log says what to send: this check's alerts and the waiting ones it found true
    // again. Within one bound for all of it; what cannot be sent now waits for the next check.
    std::unique_ptr<DesktopNotifier> notifier;
    // The notifier is made only when there is something to send, so a quiet check never touches
    // the session bus.
    if (!result.alerts.empty() || !result.stillWaiting.empty()) {
        notifier = std::make_unique<DesktopNotifier>(nullptr, std::chrono::seconds(5));
        const AlertDelivery delivery = deliverAlerts(
            store, result,
            [&](const std::string& title, const std::string& text) {
                return notifier->notify(QString::fromStdString(title), QString::fromStdString(text),
                                        true);
            },
            options.onStage);
        // Alerts the notifier did not take stay in the log and are sent by the next check.
        if (delivery.waiting > 0) {
            print(err, "pricewren: 桌面通知未能发送,将在下次检查时再发 (" +
                           std::to_string(delivery.waiting) +
                           " alert(s) kept for the next check)\n");
        }
    }

    std::string text;
    if (json) {
        for (const CheckedGame& game : result.games) {
            std::vector<const LoggedAlert*> alerts;
            // A game's alerts are gathered from both lists by offer id: this check's new ones and
            // the waiting ones it found true again.
            for (const std::vector<LoggedAlert>* list : {&result.alerts, &result.stillWaiting}) {
                for (const LoggedAlert& alert : *list) {
                    if (alert.offerId == game.item.offerId) {
                        alerts.push_back(&alert);
                    }
                }
            }
            text += jsonLine(game, alerts);
        }
    } else {
        text = table(result.games);
    }
    print(out, text);
    // Flushed before any wait for clicks, so a reader of the output gets the result at once.
    std::fflush(out);
    // The status depends on whether anything alerted, not on whether a notification went out.
    const int status = result.anyAlert() ? watchCheckAlerted : watchCheckQuiet;

    // Only the timer's unit waits for a click, and never while it holds the one-check lock: a
    // check started meanwhile runs as usual.
    if (notifier && waitForClicks) {
        // Assigning an empty lock releases the held one, so a check started during the wait is not
        // refused.
        checking = platform::FileLock(); // lets go of the lock
        const auto wanted = std::chrono::milliseconds(
            static_cast<long long>(std::llround(settings.watch.clickWaitMinutes * 60 * 1000)));
        answerNotificationClicks(*notifier, std::min(wanted, kMaxClickWait), err);
    }
    return status;
}

} // namespace pricewren
