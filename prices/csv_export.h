#pragma once
// The price export: the priced games of the list as a CSV file that spreadsheet programs open
// as it is (UTF-8 with a byte-order mark, CRLF line ends, RFC 4180 quoting) and never run as
// formulas.

#include "platform/game_list.h"
#include "support/globals/program_globals.h"

#include <array>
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

// The rows of the list whose offer has a price record, in list order, with the first record of
// each offer id (the record the price query keeps up to date).
std::vector<CsvGame> gamesToExport(const GameList& list, const std::vector<PriceRecord>& table);

// The whole file: byte-order mark, the header line, one line per game (offer id, type, name,
// store path, then per region the price as received and its yuan amount with the given rate
// texts, then the cheapest region and its amount). Every line ends in CR LF.
std::string priceCsv(const std::vector<CsvGame>& games,
                     const std::array<std::string, 23>& rateTexts);

// One cell as written: a cell that a spreadsheet would take for a formula gets a leading single
// quote, then a cell with a comma, a double quote or a line break is quoted with its quotes
// doubled.
std::string csvField(std::string_view cell);

// The file name the save dialog suggests: "pricewren-<data region code>-<YYYY-MM-DD>.csv".
std::string csvFileName(std::string_view dataRegionCode, int year, int month, int day);

} // namespace pricewren
