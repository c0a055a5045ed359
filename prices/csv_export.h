#pragma once
// The price export: the priced games of the list as a CSV file that spreadsheet programs open
// as it is (UTF-8 with a byte-order mark, CRLF line ends, RFC 4180 quoting) and never run as
// formulas.

#include "catalog/game_row.h"
#include "prices/landed_cost.h"
#include "prices/price_table_snapshot.h"
#include "support/core/packed_texts.h"
#include "support/globals/program_globals.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// One exported game: its list cells and its price record's 23 received prices.
struct CsvGame {
    std::string offerId;
    std::string type;
    std::string name;
    std::string storePath;
    std::array<std::string, 23> prices;
};

// The same in two steps, so that only the first holds the window's thread: the list's cells
// the file needs, copied in one bulk read, then the rows whose offer has a record in a settled
// copy of the price table, joined anywhere.
struct ExportRows {
    // A row's cells, in this order.
    enum Cell : int { offerId, type, name, storePath, cellsPerRow };
    PackedTexts cells;

    std::size_t count() const { return cells.size() / cellsPerRow; }
    std::string_view cell(std::size_t row, Cell which) const {
        return cells[row * cellsPerRow + static_cast<std::size_t>(which)];
    }
};
// The list's columns that make ExportRows, in the order of its cell numbers: read them from the
// list in one go (GameList::rowCells) where the list is.
inline constexpr int exportColumns[] = {column::offerId, column::typeLabel, column::displayName,
                                        column::offerPath};
static_assert(std::size(exportColumns) == ExportRows::cellsPerRow);
std::vector<CsvGame> gamesToExport(const ExportRows& rows, const PriceTableSnapshot& table);
// The rows whose offer has a record in the table, in list order, with the first record of each
// offer id (the record the price query keeps up to date).
std::vector<CsvGame> gamesToExport(const ExportRows& rows, const std::vector<PriceRecord>& table);
// Whether any row has a record (stops at the first).
bool anyPricedRow(const ExportRows& rows, const PriceTableSnapshot& table);

// The whole file: byte-order mark, the header line, one line per game (offer id, type, name,
// store path, then per region the price as received and what the buyer pays for it in the home
// currency with the given rate texts, then the cheapest usable region and its amount, then the
// home currency's code). Every line ends in CR LF. Amounts have two decimals ("116.00"); for a
// yuan buyer without a card fee they are the yuan amounts the price cells show.
std::string priceCsv(const std::vector<CsvGame>& games,
                     const std::array<std::string, 23>& rateTexts, const CostSettings& cost = {});

// The same bytes in pieces: the byte-order mark and header line, then one game's line.
std::string priceCsvHeader(const CostSettings& cost = {});
std::string priceCsvLine(const CsvGame& game, const std::array<std::string, 23>& rateTexts,
                         const CostSettings& cost = {});

// Writes the file a game at a time into a new file beside `path`, then puts it in path's place
// (a symbolic link at path is replaced, never the file it points to; a failed write leaves
// path as it was). `progress`, when given, is called with the games written so far now and
// then and once at the end. False when the file could not be written.
bool writePriceCsvFile(const std::string& path, const std::vector<CsvGame>& games,
                       const std::array<std::string, 23>& rateTexts,
                       const std::function<void(std::size_t written)>& progress = {},
                       const CostSettings& cost = {});

// One cell as written: a cell that a spreadsheet would take for a formula gets a leading single
// quote, then a cell with a comma, a double quote or a line break is quoted with its quotes
// doubled.
std::string csvField(std::string_view cell);

// The file name the save dialog suggests: "pricewren-<data region code>-<YYYY-MM-DD>.csv".
std::string csvFileName(std::string_view dataRegionCode, int year, int month, int day);

} // namespace pricewren
