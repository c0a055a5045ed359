#include "watch/watch_csv.h"

#include "prices/offer_id.h"
#include "prices/region_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view header = "offer_id,name,target,target_currency";

// A spreadsheet runs a cell starting with one of these as a formula (a TAB or CR ahead of one
// does too); such a cell is written after an apostrophe. A cell that starts with an apostrophe
// gets one more, so that reading drops exactly the one writing added.
constexpr std::string_view neutralised = "=+-@\t\r'";

// The apostrophe goes in before quoting, so it lands inside the quotes: `=a,b` is written as
// `"'=a,b"`.
std::string field(std::string_view text) {
    std::string value(text);
    if (!value.empty() && neutralised.find(value.front()) != std::string_view::npos) {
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

// Two fixed decimals, so 3.5 is written as "3.50".
std::string amountField(double amount) {
    char digits[40];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2).ptr;
    return std::string(digits, end);
}

// The cell as written before the apostrophe that neutralised it.
std::string withoutNeutraliser(std::string text) {
    // The apostrophe is dropped only when a neutralised character follows it: "''x" reads as "'x",
    // while "'abc" keeps its apostrophe.
    if (text.size() > 1 && text.front() == '\'' &&
        neutralised.find(text[1]) != std::string_view::npos) {
        text.erase(0, 1);
    }
    return text;
}

// The records of a CSV text: fields per record, with the line each record starts on.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

struct Records {
    std::vector<Record> records;
    int unterminatedLine = 0; // the line of a quote that never closes; 0: none
};

// A newline inside a quoted cell still advances `line`, so each record carries the line it starts
// on in the file.
Records records(std::string_view text) {
    Records result;
    std::vector<Record>& out = result.records;
    int quoteLine = 0;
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
            // Inside quotes, a doubled quote stands for one literal quote and a single quote
            // closes the cell.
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
        // A quote opens a quoted cell only at the cell's start, so `ab"c` keeps its quote as text.
        // Characters after a closing quote are appended to the same cell.
        if (c == '"' && value.empty()) {
            quoted = true;
            quoteLine = line;
            any = true;
        } else if (c == ',') {
            endField();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CRLF counts as a single line end.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            // A blank line makes no record. A line holding only "," still makes a record of two
            // empty fields.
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
    if (quoted) {
        // The rest of the file would be one cell: no record is made of it.
        result.unterminatedLine = quoteLine;
        return result;
    }
    if (any || !value.empty()) {
        endField();
        out.push_back(std::move(current));
    }
    return result;
}

// Strips only spaces and tabs. Text made entirely of them becomes empty.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The yuan or the currency of one of the regions: what a target may be set in.
bool isTargetCurrency(std::string_view code) {
    if (code == "CNY") {
        return true;
    }
    for (const Region& region : regionTable()) {
        if (region.currencyCode == code) {
            return true;
        }
    }
    return false;
}

std::string lineNote(int line, std::string_view why) {
    return "第 " + std::to_string(line) + " 行: " + std::string(why);
}

} // namespace

std::string watchListCsv(const std::vector<WatchItem>& items) {
    std::string out(byteOrderMark);
    out += std::string(header) + "\r\n";
    for (const WatchItem& item : items) {
        // The target and currency cells are left empty when the item has no target.
        out += field(item.offerId) + "," + field(item.name) + "," +
               (item.target ? amountField(*item.target) : std::string()) + "," +
               (item.target ? field(item.targetCurrency) : std::string()) + "\r\n";
    }
    return out;
}

WatchCsvRead readWatchListCsv(std::string_view text) {
    WatchCsvRead read;
    // The mark is optional, so files saved without it read the same.
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    const Records all = records(text);
    for (const Record& record : all.records) {
        const std::vector<std::string>& fields = record.fields;
        // The header is recognised only as the first line, and only by its first cell.
        if (record.line == 1 && !fields.empty() && trimmed(fields[0]) == "offer_id") {
            continue; // the header
        }
        // A record may have 1 to 4 fields. Missing trailing fields read as empty.
        if (fields.size() < 1 || fields.size() > 4) {
            read.notes.push_back(lineNote(record.line, "应为 4 栏(商品编号,名称,目标价,币种)"));
            continue;
        }
        WatchItem item;
        item.offerId = withoutNeutraliser(trimmed(fields[0]));
        if (!isStoreOfferId(item.offerId)) {
            read.notes.push_back(lineNote(record.line, "商品编号无效"));
            continue;
        }
        // The name is kept untrimmed, unlike the other cells.
        item.name = withoutNeutraliser(fields.size() > 1 ? fields[1] : std::string());
        const std::string target = fields.size() > 2 ? trimmed(fields[2]) : std::string();
        if (!target.empty()) {
            double amount = 0;
            const auto [end, error] =
                std::from_chars(target.data(), target.data() + target.size(), amount);
            // The end-pointer check refuses trailing text such as "12abc". The bounds refuse
            // 0.005, because it falls below kMinImportedTarget.
            if (error != std::errc() || end != target.data() + target.size() ||
                !std::isfinite(amount) || amount < kMinImportedTarget ||
                amount >= kMaxWatchAmount) {
                read.notes.push_back(
                    lineNote(record.line, "目标价无效,应为 0.01 以上、小于 1000000000 的金额"));
                continue;
            }
            item.target = amount;
        }
        const std::string currency = fields.size() > 3 ? trimmed(fields[3]) : std::string();
        if (!currency.empty()) {
            // A lowercase code such as "cny" is refused here, before the region table is
            // consulted.
            const bool code =
                currency.size() == 3 && std::all_of(currency.begin(), currency.end(),
                                                    [](char c) { return c >= 'A' && c <= 'Z'; });
            if (!code) {
                read.notes.push_back(lineNote(record.line, "币种无效,应为三个大写字母"));
                continue;
            }
            if (!isTargetCurrency(currency)) {
                read.notes.push_back(
                    lineNote(record.line, "币种 " + currency + " 不是人民币或任一地区的货币"));
                continue;
            }
            item.targetCurrency = currency;
        }
        read.items.push_back(std::move(item));
    }
    // This note goes after every record's notes, because the unclosed quote swallowed the rest of
    // the text.
    if (all.unterminatedLine > 0) {
        read.notes.push_back(lineNote(all.unterminatedLine, "引号没有结束,文件其余部分无法读取"));
    }
    return read;
}

} // namespace pricewren
