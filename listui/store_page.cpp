#include "listui/store_page.h"

#include "platform/platform.h"
#include "platform/window_ops.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"

namespace pricewren {

std::string storePageAddress(std::string_view offerPath) {
    return concatTexts(
        {"https://", endpoint(Service::StoreWeb).host, "/usa/zh-tw/store", offerPath});
}

void openStorePage(WindowOps& window) {
    GameList& list = window.gameList();
    const int row = list.currentRow();
    const std::string path = row < 0 ? std::string() : list.cell(row, column::offerPath);
    // The platform opens only http and https addresses; a failure to open is not reported.
    platform::openUrl(storePageAddress(path));
}

} // namespace pricewren
