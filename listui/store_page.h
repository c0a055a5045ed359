#pragma once
// The current game's page on the store's web site, opened in the user's browser.

#include <string>
#include <string_view>

namespace pricewren {

class WindowOps;

// "https://" + the store web host + "/usa/zh-tw/store" + the offer's store path, joined as they
// are: no character of the path is changed or encoded.
std::string storePageAddress(std::string_view offerPath);

// The context-menu command "在网页中查看": opens the current row's store page (the store's
// front page when there is no current row) through the platform. GUI thread.
void openStorePage(WindowOps& window);

} // namespace pricewren
