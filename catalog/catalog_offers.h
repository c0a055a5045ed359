#pragma once
// The values the listing reads for every offer of a parsed catalog.
//
// Each value is exactly what JsonDocument::getValue (decoding off) gives for the offer's path,
// e.g. "offers[7].countries.isPurchasable": the first node in document order whose chain of
// names matches. Asking getValue once per path would walk the whole node list for each of the
// twenty or so values of every offer; this reads them all in one walk instead.

#include <string>
#include <vector>

namespace pricewren {

class JsonDocument;

struct CatalogOffer {
    std::string isPurchasable;        // countries.isPurchasable
    std::string itemName;             // itemName
    std::string subType;              // gameDistributionSubType
    std::string offerType;            // offerType
    std::string offerId;              // offerId
    std::string subscriberDiscount;   // countries.hasSubscriberDiscount
    std::string giftable;             // countries.giftable
    std::string offerPath;            // offerPath
    std::string displayName;          // i18n.displayName
    std::string releaseDate;          // platforms[0].releaseDate
    std::vector<std::string> locales; // softwareLocales[0 .. memberCount - 1]
};

// One entry per index 0 .. memberCount("offers") - 1.
std::vector<CatalogOffer> readCatalogOffers(const JsonDocument& document);

} // namespace pricewren
