#include "prices/csv_export.h"

#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <optional>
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

std::string padded(int value, int width) {
    std::string text = formatInteger(value);
    while (static_cast<int>(text.size()) < width) {
        text.insert(text.begin(), '0');
    }
    return text;
}

} // namespace

std::vector<CsvGame> gamesToExport(const GameList& list, const std::vector<PriceRecord>& table) {
    std::unordered_map<std::string_view, const PriceRecord*> records;
    for (const PriceRecord& record : table) {
        records.emplace(record.offerId, &record); // keeps the first record of an id
    }
    std::vector<CsvGame> games;
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        const std::string offerId = list.cell(row, column::offerId);
        const auto found = records.find(offerId);
        if (found == records.end()) {
            continue;
        }
        CsvGame game;
        game.offerId = offerId;
        game.type = list.cell(row, column::typeLabel);
        game.name = list.cell(row, column::displayName);
        game.storePath = list.cell(row, column::offerPath);
        game.prices = found->second->prices;
        games.push_back(std::move(game));
    }
    return games;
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

std::string priceCsv(const std::vector<CsvGame>& games,
                     const std::array<std::string, 23>& rateTexts) {
    std::string out(byteOrderMark);
    std::vector<std::string> header = {"商品ID", "类型", "名称", "商店路径"};
    for (const Region& region : regionTable()) {
        header.emplace_back(region.priceColumnName);
        header.push_back(std::string(region.priceColumnName) + "(人民币)");
    }
    header.emplace_back("最低价区域");
    header.emplace_back("最低价(人民币)");
    appendLine(out, header);

    for (const CsvGame& game : games) {
        std::vector<std::string> cells = {game.offerId, game.type, game.name, game.storePath};
        std::optional<double> cheapest;
        std::string cheapestRegion;
        for (const Region& region : regionTable()) {
            const auto slot = static_cast<std::size_t>(region.index - 1);
            const std::string& price = game.prices[slot];
            cells.push_back(price);
            std::optional<double> amount;
            if (isReceivedPrice(price)) {
                amount = knownYuanAmount(price, rateTexts[slot]);
            }
            cells.push_back(amount ? amountText(*amount) : std::string());
            // Equal amounts keep the earlier region, as the price ranking does.
            if (amount && (!cheapest || *amount < *cheapest)) {
                cheapest = amount;
                cheapestRegion = region.priceColumnName;
            }
        }
        cells.push_back(cheapestRegion);
        cells.push_back(cheapest ? amountText(*cheapest) : std::string());
        appendLine(out, cells);
    }
    return out;
}

std::string csvFileName(std::string_view dataRegionCode, int year, int month, int day) {
    return "pricewren-" + std::string(dataRegionCode) + "-" + padded(year, 4) + "-" +
           padded(month, 2) + "-" + padded(day, 2) + ".csv";
}

} // namespace pricewren
