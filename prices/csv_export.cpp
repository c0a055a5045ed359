#include "prices/csv_export.h"

#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace pricewren {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view lineEnd = "\r\n";

void appendLine(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += csvField(cells[i]);
    }
    out += lineEnd;
}

// An amount as the file writes it: always two decimals ("116.00", "80.10"), whatever the
// locale, so that a column reads as money in any spreadsheet. -0 is written as 0.00: a leading
// minus would look like a formula.
std::string moneyText(double amount) {
    // Room for the largest double written out in full.
    char buffer[320];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, amount == 0.0 ? 0.0 : amount, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string padded(int value, int width) {
    std::string text = formatInteger(value);
    while (static_cast<int>(text.size()) < width) {
        text.insert(text.begin(), '0');
    }
    return text;
}

} // namespace

namespace {

template <typename RecordOf>
std::vector<CsvGame> joinPriced(const ExportRows& rows, const RecordOf& recordOf) {
    std::vector<CsvGame> games;
    for (std::size_t row = 0; row < rows.count(); ++row) {
        const PriceRecord* record = recordOf(rows.cell(row, ExportRows::offerId));
        if (record == nullptr) {
            continue;
        }
        CsvGame game;
        game.offerId = rows.cell(row, ExportRows::offerId);
        game.type = rows.cell(row, ExportRows::type);
        game.name = rows.cell(row, ExportRows::name);
        game.storePath = rows.cell(row, ExportRows::storePath);
        game.prices = record->prices;
        games.push_back(std::move(game));
    }
    return games;
}

} // namespace

std::vector<CsvGame> gamesToExport(const ExportRows& rows, const PriceTableSnapshot& table) {
    return joinPriced(rows, [&table](std::string_view offerId) { return table.find(offerId); });
}

bool anyPricedRow(const ExportRows& rows, const PriceTableSnapshot& table) {
    for (std::size_t row = 0; row < rows.count(); ++row) {
        if (table.find(rows.cell(row, ExportRows::offerId)) != nullptr) {
            return true;
        }
    }
    return false;
}

std::vector<CsvGame> gamesToExport(const ExportRows& rows, const std::vector<PriceRecord>& table) {
    std::unordered_map<std::string_view, const PriceRecord*> records;
    for (const PriceRecord& record : table) {
        records.emplace(record.offerId, &record); // keeps the first record of an id
    }
    return joinPriced(rows, [&records](std::string_view offerId) {
        const auto found = records.find(offerId);
        return found == records.end() ? nullptr : found->second;
    });
}

std::string csvField(std::string_view cell) {
    std::string text;
    // A leading =, +, - or @ starts a formula in spreadsheet programs; so does a tab or a
    // carriage return before one of them in some. The quote makes the cell plain text.
    if (!cell.empty() && (cell.front() == '=' || cell.front() == '+' || cell.front() == '-' ||
                          cell.front() == '@' || cell.front() == '\t' || cell.front() == '\r')) {
        text += '\'';
    }
    text += cell;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

// The amount columns' currency as their headers name it: the yuan as it always was, any other
// home currency by its code.
std::string amountCurrencyName(const CostSettings& cost) {
    return cost.homeCurrency == kYuanCode ? std::string("人民币") : cost.homeCurrency;
}

} // namespace

std::string priceCsvHeader(const CostSettings& cost) {
    std::string out(byteOrderMark);
    const std::string currency = "(" + amountCurrencyName(cost) + ")";
    std::vector<std::string> header = {"商品ID", "类型", "名称", "商店路径"};
    for (const Region& region : regionTable()) {
        header.emplace_back(region.priceColumnName);
        header.push_back(std::string(region.priceColumnName) + currency);
    }
    header.emplace_back("最低价区域");
    header.push_back("最低价" + currency);
    header.emplace_back("币种");
    appendLine(out, header);
    return out;
}

std::string priceCsvLine(const CsvGame& game, const std::array<std::string, 23>& rateTexts,
                         const CostSettings& cost) {
    std::vector<std::string> cells = {game.offerId, game.type, game.name, game.storePath};
    const std::vector<RegionCost> costs = regionCosts(offerPricesOf(game.prices), rateTexts, cost);
    for (const RegionCost& region : costs) {
        cells.push_back(game.prices[static_cast<std::size_t>(region.region - 1)]);
        cells.push_back(region.state == OfferState::Priced ? moneyText(region.landed)
                                                           : std::string());
    }
    // Equal amounts keep the earlier region, as the price ranking does; a region the buyer
    // cannot use is never the cheapest.
    const RegionCost& first = costs[static_cast<std::size_t>(rankRegions(costs).front() - 1)];
    const Region* cheapest = first.usable() ? regionAt(first.region) : nullptr;
    cells.push_back(cheapest != nullptr ? std::string(cheapest->priceColumnName) : std::string());
    cells.push_back(cheapest != nullptr ? moneyText(first.landed) : std::string());
    cells.push_back(cost.homeCurrency);
    std::string line;
    appendLine(line, cells);
    return line;
}

std::string priceCsv(const std::vector<CsvGame>& games,
                     const std::array<std::string, 23>& rateTexts, const CostSettings& cost) {
    std::string out = priceCsvHeader(cost);
    for (const CsvGame& game : games) {
        out += priceCsvLine(game, rateTexts, cost);
    }
    return out;
}

bool writePriceCsvFile(const std::string& path, const std::vector<CsvGame>& games,
                       const std::array<std::string, 23>& rateTexts,
                       const std::function<void(std::size_t written)>& progress,
                       const CostSettings& cost) {
    const QFileInfo target(QString::fromStdString(path));
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        return false;
    }
    // A new file of our own beside the target (made exclusively, so nothing already there is
    // followed), renamed over the target's name at the end.
    QTemporaryFile file(
        folder.filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!file.open()) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    constexpr std::size_t flushBytes = 256 * 1024;
    constexpr std::size_t progressEvery = 500;
    std::string pending = priceCsvHeader(cost);
    const auto writePending = [&] {
        const bool ok = file.write(pending.data(), static_cast<qint64>(pending.size())) ==
                        static_cast<qint64>(pending.size());
        pending.clear();
        return ok;
    };
    for (std::size_t i = 0; i < games.size(); ++i) {
        pending += priceCsvLine(games[i], rateTexts, cost);
        if (pending.size() >= flushBytes && !writePending()) {
            return false;
        }
        if (progress && (i + 1) % progressEvery == 0) {
            progress(i + 1);
        }
    }
    if (!writePending() || !file.flush()) {
        return false;
    }
    file.close();
    std::error_code error;
    std::filesystem::rename(file.fileName().toStdString(), path, error);
    if (error) {
        return false;
    }
    file.setAutoRemove(false); // it is the target now
    if (progress) {
        progress(games.size());
    }
    return true;
}

std::string csvFileName(std::string_view dataRegionCode, int year, int month, int day) {
    return "pricewren-" + std::string(dataRegionCode) + "-" + padded(year, 4) + "-" +
           padded(month, 2) + "-" + padded(day, 2) + ".csv";
}

} // namespace pricewren
