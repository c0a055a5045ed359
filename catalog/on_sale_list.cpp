#include "catalog/on_sale_list.h"

#include "catalog/store_requests.h"
#include "platform/window_ops.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "support/http/http_request.h"
#include "support/json/json_document.h"

#include <cmath>
#include <string>
#include <unordered_set>

namespace pricewren {

namespace {
constexpr int pageSize = 30;
// However the store answers, start-up never pages for longer than this.
constexpr int maxPages = 1000;
} // namespace

void fetchOnSaleList(WindowOps& window) {
    ProgramGlobals& g = globals();
    HttpRequest request;
    JsonDocument page;
    window.setCaption(onSaleCaption);

    // A store that always answers full pages must not hold start-up: the paging also ends on a
    // page that brings no new path, once the next start reaches the store's own total, and
    // after maxPages pages.
    std::unordered_set<std::string> seen;
    int start = 0;
    for (int pages = 0; pages < maxPages; ++pages) {
        openStoreRequest(request, onSaleSearchPath(start), false);
        request.send();
        start += pageSize;
        if (request.status() != 200 || !page.parse(request.responseText())) {
            break;
        }
        // Read as a number ("3e1" and "30.0" are 30 too), then truncated to a whole count.
        const double visible = std::trunc(leadingNumber(page.getValue("games.numVisible")));
        g.onSaleTotal = page.getValue("games.numFound");
        const int products = page.memberCount("games.game");
        bool newPath = false;
        for (int k = 0; k < products; ++k) {
            std::string path =
                page.getValue(concatTexts({"games.game[", formatInteger(k), "].path"}));
            g.onSalePaths += path;
            g.onSalePaths += "\r\n";
            newPath = seen.insert(std::move(path)).second || newPath;
        }
        // Only a full page can have a next one.
        if (visible != pageSize || !newPath) {
            break;
        }
        if (!g.onSaleTotal.empty() && start >= leadingNumber(g.onSaleTotal)) {
            break;
        }
    }
}

} // namespace pricewren
