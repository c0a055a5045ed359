#include "prices/store_address_query.h"

#include "platform/platform.h"
#include "platform/window_ops.h"
#include "prices/price_query.h"

#include <vector>

namespace pricewren {

namespace {

constexpr std::string_view kMarker = "/store/";

// The pieces of a split at every marker: the text before the first counts even when empty,
// the remainder after the last only when it is not empty.
std::vector<std::string_view> splitAtMarker(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(kMarker, start);
        if (at == std::string_view::npos) {
            if (start < text.size() || pieces.empty()) {
                pieces.push_back(text.substr(start));
            }
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + kMarker.size();
    }
}

} // namespace

std::string storePathOfAddress(std::string_view address) {
    if (address.empty() || address.find(kMarker) == std::string_view::npos) {
        return {};
    }
    const std::vector<std::string_view> pieces = splitAtMarker(address);
    if (pieces.size() != 2) {
        return {};
    }
    std::string_view path = pieces[1];
    if (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return "/" + std::string(path);
}

void queryByStoreAddress(WindowOps& window) {
    const std::string address =
        platform::inputBox("请输入需要查询的游戏的购买地址", "输入Origin游戏购买地址");
    const std::string path = storePathOfAddress(address);
    if (path.empty()) {
        return;
    }
    GameList& list = window.gameList();
    const int row = list.findRow(path, column::offerPath);
    if (row < 0) {
        platform::messageBox("未找到匹配的游戏", "提示");
        return;
    }
    for (int selected : list.selectedRows()) {
        list.deselectRow(selected);
    }
    list.selectRow(row);
    // The found game also becomes the current row, so that the details, the ranking and an open
    // chart describe the game being priced rather than the row that was current before.
    list.setCurrentRow(row);
    list.makeRowVisible(row);
    // Let the list show its new selection before the query disables it.
    platform::waitMs(50);
    queryPrices(window);
}

} // namespace pricewren
