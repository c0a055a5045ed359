#include "catalog/on_sale_list.h"

#include "catalog/store_requests.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/http/http_request.h"
#include "support/json/json_document.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pricewren {

namespace {

constexpr int pageSize = 30;
// However the store answers, start-up never pages for longer than this.
constexpr int maxPages = 1000;

// Orders texts by their characters from the last one backwards.
struct BackwardsLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    }
};

} // namespace

OnSalePaths::OnSalePaths(std::vector<std::string> paths) : paths_(std::move(paths)) {
    std::sort(paths_.begin(), paths_.end(), BackwardsLess{});
    paths_.erase(std::unique(paths_.begin(), paths_.end()), paths_.end());
}

bool OnSalePaths::endsOne(std::string_view offerPath) const {
    if (offerPath.empty()) {
        return false;
    }
    // Read backwards, the paths that offerPath ends begin with it: they follow one another from
    // the first path not ordered before it.
    const auto at = std::lower_bound(paths_.begin(), paths_.end(), offerPath,
                                     [](const std::string& path, std::string_view wanted) {
                                         return BackwardsLess{}(path, wanted);
                                     });
    return at != paths_.end() && at->ends_with(offerPath);
}

OnSaleList fetchOnSaleList(const Endpoint& store, std::stop_token stop,
                           const std::function<void(std::string caption)>& progress) {
    OnSaleList list;
    if (progress) {
        progress(std::string(onSaleCaption));
    }
    HttpRequest request;
    request.setStopToken(stop);
    JsonDocument page;

    // A store that always answers full pages must not hold start-up: the paging also ends on a
    // page that brings no new path, once the next start reaches the store's own total, and
    // after maxPages pages.
    std::unordered_set<std::string> seen;
    int start = 0;
    for (int pages = 0; pages < maxPages && !stop.stop_requested(); ++pages) {
        openStoreRequest(request, store, onSaleSearchPath(start), false);
        request.send();
        start += pageSize;
        if (stop.stop_requested() || request.status() != 200 ||
            !page.parse(request.responseText())) {
            break;
        }
        // Read as a number ("3e1" and "30.0" are 30 too), then truncated to a whole count.
        const double visible = std::trunc(leadingNumber(page.getValue("games.numVisible")));
        list.total = page.getValue("games.numFound");
        const int products = page.memberCount("games.game");
        bool newPath = false;
        for (int k = 0; k < products; ++k) {
            std::string path =
                page.getValue(concatTexts({"games.game[", formatInteger(k), "].path"}));
            newPath = seen.insert(std::move(path)).second || newPath;
        }
        // Only a full page can have a next one.
        if (visible != pageSize || !newPath) {
            break;
        }
        if (!list.total.empty() && start >= leadingNumber(list.total)) {
            break;
        }
    }
    list.paths = OnSalePaths(std::vector<std::string>(std::make_move_iterator(seen.begin()),
                                                      std::make_move_iterator(seen.end())));
    return list;
}

} // namespace pricewren
