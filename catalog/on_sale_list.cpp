#include "catalog/on_sale_list.h"

#include "catalog/store_requests.h"
#include "platform/window_ops.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "support/http/http_request.h"
#include "support/json/json_document.h"

#include <cmath>

namespace pricewren {

namespace {
constexpr int pageSize = 30;
}

void fetchOnSaleList(WindowOps& window) {
    ProgramGlobals& g = globals();
    HttpRequest request;
    JsonDocument page;
    window.setCaption(onSaleCaption);

    int start = 0;
    for (;;) {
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
        for (int k = 0; k < products; ++k) {
            g.onSalePaths +=
                page.getValue(concatTexts({"games.game[", formatInteger(k), "].path"}));
            g.onSalePaths += "\r\n";
        }
        // Only a full page can have a next one.
        if (visible != pageSize) {
            break;
        }
    }
}

} // namespace pricewren
