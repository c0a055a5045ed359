#pragma once
// The address of the current game's page on the store's web site.

#include <string>
#include <string_view>

namespace pricewren {

// "https://" + the store web host + "/usa/zh-tw/store" + the offer's store path, joined as they
// are: no character of the path is changed or encoded. An empty path (no current row) gives
// the store's front page.
std::string storePageAddress(std::string_view storeWebHost, std::string_view offerPath);

} // namespace pricewren
