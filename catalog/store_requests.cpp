/*
 * Builds the store API paths for the catalog file and for the on-sale product search, and prepares
 * store requests with fixed headers. Callers open a request with openStoreRequest and then send
 * it.
 */
#include "catalog/store_requests.h"

#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/http/http_request.h"

namespace pricewren {

std::string catalogPath(std::string_view regionCode, std::string_view nameLanguage) {
    if (nameLanguage == "繁中") {
        // For region "US" this gives /supercat/US/zh_TW/supercat-PCWIN_MAC-US-zh_TW.json.gz.
        return concatTexts(
            {"/supercat/", regionCode, "/zh_TW/supercat-PCWIN_MAC-", regionCode, "-zh_TW.json.gz"});
    }
    // The region code appears four times: "US" gives
    // /supercat/US/en_US/supercat-PCWIN_MAC-US-en_US.json.gz.
    return concatTexts({"/supercat/", regionCode, "/en_", regionCode, "/supercat-PCWIN_MAC-",
                        regionCode, "-en_", regionCode, ".json.gz"});
}

std::string onSaleSearchPath(int start) {
    // The start goes in as given; rows stays 30, the caller's page size.
    return concatTexts({"/xsearch/store/zh_tw/usa/products?searchTerm=&filterQuery=price%3Aon-sale"
                        "&start=",
                        formatInteger(start), "&rows=30"});
}

void openStoreRequest(HttpRequest& request, const Endpoint& store, const std::string& path,
                      bool acceptCompressed) {
    request.open("GET", store.url(path), false);
    request.setRequestHeader("Host", store.host);
    request.setRequestHeader("User-Agent", storeUserAgent);
    request.setRequestHeader("Accept", "*/*");
    if (acceptCompressed) {
        request.setRequestHeader("Accept-Encoding", "gzip,deflate");
    }
    request.setRequestHeader("Connection", "keep-alive");
}

} // namespace pricewren
