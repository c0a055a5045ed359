#pragma once
// The watch list as a CSV file the user can keep or move to another machine: one game a line
// with its offer id, name, target and the target's currency. Reading one back merges it into
// the list: games already watched stay as they are. A file is taken whole or not at all: a line
// that cannot be taken adds nothing of the file, and a note names it and says why.

#include "watch/watch_store.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// The most games one file may bring: a file of more is refused whole. The watch window shows
// what an import added at once, on the window thread, so this keeps that within a frame or few.
inline constexpr std::size_t kMaxImportedGames = 1000;
// The smallest target a file may set (a cent); a smaller one is refused, not taken as nothing.
inline constexpr double kMinImportedTarget = 0.01;

// UTF-8 with a byte-order mark, CRLF line ends, RFC 4180 quoting, a header line; a cell that a
// spreadsheet would run as a formula (starting with = + - @, a TAB or a CR) is written with a
// leading apostrophe, as is one starting with an apostrophe, and reading drops exactly that
// one: reading a written list gives back the list as it was written.
std::string watchListCsv(const std::vector<WatchItem>& items);

// The games of a file's text, in file order, and a note for every line that cannot be taken
// ("第 3 行: 目标价无效..."): a field that is no offer id, no target of a cent or more below
// kMaxWatchAmount, or no currency of a region or the yuan; a quote that never closes.
struct WatchCsvRead {
    std::vector<WatchItem> items;
    std::vector<std::string> notes;
};
WatchCsvRead readWatchListCsv(std::string_view text);

struct WatchImportReport {
    bool refused = false; // nothing was added: a bad line, too many games, or stopped
    int added = 0;
    int alreadyWatched = 0; // in the list before, or twice in the file
    int skipped = 0;        // lines that could not be taken (notes says why, first line first)
    int failed = 0;         // games the list could not store (then none was stored)
    std::vector<std::string> notes;
    // "已导入 3 个游戏，2 个已在列表中", or "关注列表未导入,没有加入任何游戏"
    std::string summary() const;
};

// Adds the file's games that are not watched yet, each with its target, in one transaction:
// all of them or, when any line cannot be taken, the file holds more than kMaxImportedGames
// games or the list cannot store them, none. `base` gives what the file does not hold (the data
// region and name language of the catalog now, the time added). A stop before the write adds
// nothing.
WatchImportReport importWatchList(WatchStore& store, std::string_view text, const WatchItem& base,
                                  std::stop_token stop = {});

} // namespace pricewren
