#pragma once
// Synthetic store catalogs: offers in the store's JSON shape, at any size, for benchmarks, tests
// and the demo store. The same seed always gives the same catalog; the two name languages share
// offer ids, paths and flags and differ only in display names.

#include <string>
#include <vector>

namespace pricewren {

struct CatalogOptions {
    int offers = 12000;
    unsigned seed = 1;
    bool chineseNames = false; // traditional Chinese display names instead of English ones
};

// What the catalog says of one offer, each text exactly as written in the JSON (escapes kept);
// a member that the offer lacks is an empty text.
struct GeneratedOffer {
    std::string offerId;
    std::string offerPath;
    std::string offerType;
    std::string itemName;
    std::string displayName;
    std::string subType; // gameDistributionSubType
    std::string releaseDate;
    std::vector<std::string> softwareLocales;
    bool purchasable = false; // countries.isPurchasable is "Y"
    bool discount = false;    // countries.hasSubscriberDiscount is "Y"
    bool giftable = false;    // countries.giftable is "Y"
};

struct GeneratedCatalog {
    std::string json;                   // {"offers":[...]}
    std::vector<GeneratedOffer> offers; // in catalog order, duplicates included
};

GeneratedCatalog generateCatalog(const CatalogOptions& options);

} // namespace pricewren
