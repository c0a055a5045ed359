#include "watch/watch_csv.h"

#include "prices/offer_id.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace pricewren {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view header = "offer_id,name,target,target_currency";

std::string field(std::string_view text) {
    std::string value(text);
    // A spreadsheet runs a cell starting with these as a formula.
    if (!value.empty() && std::string_view("=+-@").find(value.front()) != std::string_view::npos) {
        value.insert(value.begin(), '\'');
    }
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string amountField(double amount) {
    char digits[40];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2).ptr;
    return std::string(digits, end);
}

// The records of a CSV text: fields per record, with the line each record starts on.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

std::vector<Record> records(std::string_view text) {
    std::vector<Record> out;
    Record current{1, {}};
    std::string value;
    bool quoted = false;
    bool any = false;
    int line = 1;
    const auto endField = [&] {
        current.fields.push_back(std::move(value));
        value.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                line += c == '\n' ? 1 : 0;
                value += c;
            }
            continue;
        }
        if (c == '"' && value.empty()) {
            quoted = true;
            any = true;
        } else if (c == ',') {
            endField();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            if (any || !value.empty()) {
                endField();
                out.push_back(std::move(current));
            }
            ++line;
            current = Record{line, {}};
            any = false;
        } else {
            value += c;
            any = true;
        }
    }
    if (any || !value.empty()) {
        endField();
        out.push_back(std::move(current));
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string lineNote(int line, std::string_view why) {
    return "第 " + std::to_string(line) + " 行已跳过: " + std::string(why);
}

} // namespace

std::string watchListCsv(const std::vector<WatchItem>& items) {
    std::string out(byteOrderMark);
    out += std::string(header) + "\r\n";
    for (const WatchItem& item : items) {
        out += field(item.offerId) + "," + field(item.name) + "," +
               (item.target ? amountField(*item.target) : std::string()) + "," +
               (item.target ? field(item.targetCurrency) : std::string()) + "\r\n";
    }
    return out;
}

WatchCsvRead readWatchListCsv(std::string_view text) {
    WatchCsvRead read;
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    for (const Record& record : records(text)) {
        const std::vector<std::string>& fields = record.fields;
        if (record.line == 1 && !fields.empty() && trimmed(fields[0]) == "offer_id") {
            continue; // the header
        }
        if (fields.size() < 1 || fields.size() > 4) {
            read.notes.push_back(lineNote(record.line, "应为 4 栏(商品编号,名称,目标价,币种)"));
            continue;
        }
        WatchItem item;
        item.offerId = trimmed(fields[0]);
        if (!isStoreOfferId(item.offerId)) {
            read.notes.push_back(lineNote(record.line, "商品编号无效"));
            continue;
        }
        item.name = fields.size() > 1 ? fields[1] : std::string();
        if (item.name.size() > 1 && item.name.front() == '\'' &&
            std::string_view("=+-@").find(item.name[1]) != std::string_view::npos) {
            item.name.erase(0, 1);
        }
        const std::string target = fields.size() > 2 ? trimmed(fields[2]) : std::string();
        if (!target.empty()) {
            double amount = 0;
            const auto [end, error] =
                std::from_chars(target.data(), target.data() + target.size(), amount);
            if (error != std::errc() || end != target.data() + target.size() ||
                !std::isfinite(amount) || amount <= 0 || amount >= kMaxWatchAmount) {
                read.notes.push_back(
                    lineNote(record.line, "目标价无效,应为大于 0、小于 1000000000 的金额"));
                continue;
            }
            item.target = amount;
        }
        const std::string currency = fields.size() > 3 ? trimmed(fields[3]) : std::string();
        if (!currency.empty()) {
            const bool code =
                currency.size() == 3 && std::all_of(currency.begin(), currency.end(),
                                                    [](char c) { return c >= 'A' && c <= 'Z'; });
            if (!code) {
                read.notes.push_back(lineNote(record.line, "币种无效,应为三个大写字母"));
                continue;
            }
            item.targetCurrency = currency;
        }
        read.items.push_back(std::move(item));
    }
    return read;
}

std::string WatchImportReport::summary() const {
    std::string text = "已导入 " + std::to_string(added) + " 个游戏";
    if (alreadyWatched > 0) {
        text += "，" + std::to_string(alreadyWatched) + " 个已在列表中";
    }
    if (skipped > 0) {
        text += "，跳过 " + std::to_string(skipped) + " 行";
    }
    if (failed > 0) {
        text += "，" + std::to_string(failed) + " 个无法保存";
    }
    return text;
}

WatchImportReport importWatchList(WatchStore& store, std::string_view text, const WatchItem& base) {
    WatchImportReport report;
    WatchCsvRead read = readWatchListCsv(text);
    report.skipped = static_cast<int>(read.notes.size());
    report.notes = std::move(read.notes);
    std::set<std::string> seen;
    for (const WatchItem& item : store.items()) {
        seen.insert(item.offerId);
    }
    std::int64_t added = base.addedMs;
    for (const WatchItem& line : read.items) {
        if (!seen.insert(line.offerId).second) {
            ++report.alreadyWatched;
            continue;
        }
        WatchItem item = base;
        item.offerId = line.offerId;
        item.name = line.name;
        item.target.reset();
        // Each a moment apart, so that the list keeps the file's order.
        item.addedMs = added++;
        if (!store.add(item) ||
            (line.target && !store.setTarget(item.offerId, line.target, line.targetCurrency))) {
            ++report.failed;
            continue;
        }
        ++report.added;
    }
    return report;
}

} // namespace pricewren
