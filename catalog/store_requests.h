#pragma once
// The store API requests of the catalog side: addresses and the fixed request headers the
// store expects from its own download manager.

#include "support/http/endpoints.h"

#include <string>
#include <string_view>

namespace pricewren {

class HttpRequest;

// The user agent of the store's download manager, sent with every store API request.
inline constexpr std::string_view storeUserAgent =
    "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "QtWebEngine/5.6.0 Chrome/45.0.2454.101 Safari/537.36 EA Download Manager Origin/10.0.1.16631";

// The catalog file's path for a data region code and a name language: "繁中" selects the
// traditional-Chinese catalog, anything else (also empty) the English one of the region.
std::string catalogPath(std::string_view regionCode, std::string_view nameLanguage);

// The product search page of the offers on sale that begins at `start`.
std::string onSaleSearchPath(int start);

// Opens a GET of the path on the store API at `store` and sets the headers the store expects,
// in its order. The catalog download also asks for compressed bodies; the product search does
// not.
void openStoreRequest(HttpRequest& request, const Endpoint& store, const std::string& path,
                      bool acceptCompressed);

} // namespace pricewren
