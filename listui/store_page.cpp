/*
 * Joins the scheme, the store host, a fixed store prefix and the offer path into one address.
 */
#include "listui/store_page.h"

#include "support/core/texts.h"

namespace pricewren {

std::string storePageAddress(std::string_view storeWebHost, std::string_view offerPath) {
    return concatTexts({"https://", storeWebHost, "/usa/zh-tw/store", offerPath});
}

} // namespace pricewren
