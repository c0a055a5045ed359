// Merging a watch-list file into the list: the file's games that are not watched yet, all in
// one transaction or none.

#include "watch/watch_csv.h"

#include <set>

namespace pricewren {

std::string WatchImportReport::summary() const {
    if (refused) {
        return "关注列表未导入,没有加入任何游戏";
    }
    std::string text = "已导入 " + std::to_string(added) + " 个游戏";
    if (alreadyWatched > 0) {
        text += "，" + std::to_string(alreadyWatched) + " 个已在列表中";
    }
    if (failed > 0) {
        text += "，" + std::to_string(failed) + " 个无法保存";
    }
    return text;
}

WatchImportReport importWatchList(WatchStore& store, std::string_view text, const WatchItem& base,
                                  std::stop_token stop) {
    WatchImportReport report;
    WatchCsvRead read = readWatchListCsv(text);
    // A file is taken whole or not at all: a bad line adds nothing, and the note names it.
    if (!read.notes.empty()) {
        report.refused = true;
        report.skipped = static_cast<int>(read.notes.size());
        report.notes = std::move(read.notes);
        return report;
    }
    if (read.items.size() > kMaxImportedGames) {
        report.refused = true;
        report.notes.push_back("文件中有 " + std::to_string(read.items.size()) +
                               " 个游戏,一次最多导入 " + std::to_string(kMaxImportedGames) + " 个");
        return report;
    }
    std::set<std::string> seen;
    for (const WatchItem& item : store.items()) {
        seen.insert(item.offerId);
    }
    std::vector<WatchItem> adding;
    std::int64_t added = base.addedMs;
    for (const WatchItem& line : read.items) {
        if (!seen.insert(line.offerId).second) {
            ++report.alreadyWatched;
            continue;
        }
        WatchItem item = base;
        item.offerId = line.offerId;
        item.name = line.name;
        item.target = line.target;
        item.targetCurrency = line.targetCurrency;
        // Each a moment apart, so that the list keeps the file's order.
        item.addedMs = added++;
        adding.push_back(std::move(item));
    }
    if (stop.stop_requested()) {
        report.refused = true;
        return report;
    }
    if (!adding.empty() && !store.addAll(adding)) {
        report.failed = static_cast<int>(adding.size());
        return report;
    }
    report.added = static_cast<int>(adding.size());
    return report;
}

} // namespace pricewren
