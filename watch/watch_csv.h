#pragma once
// The watch list as a CSV file the user can keep or move to another machine: one game a line
// with its offer id, name, target and the target's currency. Reading one back merges it into
// the list: games already watched stay as they are, and lines that cannot be taken are skipped
// with a note saying why.

#include "watch/watch_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// UTF-8 with a byte-order mark, CRLF line ends, RFC 4180 quoting, a header line; a name that a
// spreadsheet would run as a formula is written with a leading apostrophe.
std::string watchListCsv(const std::vector<WatchItem>& items);

// The games of a file's text, in file order, and a note for every line that was skipped.
struct WatchCsvRead {
    std::vector<WatchItem> items;
    std::vector<std::string> notes;
};
WatchCsvRead readWatchListCsv(std::string_view text);

struct WatchImportReport {
    int added = 0;
    int alreadyWatched = 0; // in the list before, or twice in the file
    int skipped = 0;        // lines that could not be taken (notes says why)
    int failed = 0;         // games the list could not store
    std::vector<std::string> notes;
    // "已导入 3 个游戏，2 个已在列表中，跳过 1 行"
    std::string summary() const;
};

// Adds the file's games that are not watched yet, each with its target. `base` gives what the
// file does not hold (the data region and name language of the catalog now, the time added).
WatchImportReport importWatchList(WatchStore& store, std::string_view text, const WatchItem& base);

} // namespace pricewren
