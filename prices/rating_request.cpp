#include "prices/rating_request.h"

#include "prices/region_table.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"

namespace pricewren {

std::string offerIdList(const std::vector<std::string>& offerIds) {
    std::string list;
    for (std::size_t i = 0; i < offerIds.size(); ++i) {
        if (i > 0) {
            list += ',';
        }
        list += offerIds[i];
    }
    return list;
}

std::string ratingPath(std::string_view country, std::string_view currency,
                       std::string_view offerIds) {
    return concatTexts({"/supercarp/rating/offers/anonymous?country=", country,
                        "&ifSubscriber=false&locale=zh_TW&pid=", "&currency=", currency,
                        "&offerIds=", offerIds});
}

BatchRequest ratingRequest(int k, std::string_view offerIds) {
    selectRegion(k);
    const Endpoint store = endpoint(Service::StoreApi);
    BatchRequest request;
    request.address = store.url(ratingPath(currentCountry(), currentCurrency(), offerIds));
    request.headers = {
        {"Host", store.host},
        {"User-Agent", std::string(ratingUserAgent)},
        {"X-Origin-Platform", "PCWIN"},
    };
    return request;
}

} // namespace pricewren
