#include "catalog/catalog_offers.h"

#include "support/core/numbers.h"
#include "support/json/json_document.h"

#include <string_view>

namespace pricewren {

namespace {

// Which value of an offer a node's chain of names stands for.
enum Field : unsigned {
    fIsPurchasable,
    fItemName,
    fSubType,
    fOfferType,
    fOfferId,
    fSubscriberDiscount,
    fGiftable,
    fOfferPath,
    fDisplayName,
    fReleaseDate,
    fLocales, // the softwareLocales container itself, which gives the locale count
    fieldCount,
};

// memberCount's reading of a container node: "[ 3 ]" or "{ 3 }" gives 3, anything else 0.
int containerCount(const JsonNode& node) {
    if ((node.type != jsonObject && node.type != jsonArray) || node.value.size() < 4) {
        return 0;
    }
    return leadingInteger(std::string_view(node.value).substr(2, node.value.size() - 4));
}

// The index k of an element name "[k]" written as getValue's paths write it (no leading zeros),
// or -1.
long elementIndex(std::string_view name) {
    if (name.size() < 3 || name.size() > 12 || name.front() != '[' || name.back() != ']') {
        return -1;
    }
    const std::string_view digits = name.substr(1, name.size() - 2);
    if (digits.size() > 1 && digits.front() == '0') {
        return -1;
    }
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

int fieldAtLevel3(std::string_view name) {
    if (name == "itemName")
        return fItemName;
    if (name == "gameDistributionSubType")
        return fSubType;
    if (name == "offerType")
        return fOfferType;
    if (name == "offerId")
        return fOfferId;
    if (name == "offerPath")
        return fOfferPath;
    if (name == "softwareLocales")
        return fLocales;
    return -1;
}

int fieldAtLevel4(std::string_view parent, std::string_view name) {
    if (parent == "countries") {
        if (name == "isPurchasable")
            return fIsPurchasable;
        if (name == "hasSubscriberDiscount")
            return fSubscriberDiscount;
        if (name == "giftable")
            return fGiftable;
    } else if (parent == "i18n" && name == "displayName") {
        return fDisplayName;
    }
    return -1;
}

std::string* fieldText(CatalogOffer& offer, int field) {
    switch (field) {
    case fIsPurchasable:
        return &offer.isPurchasable;
    case fItemName:
        return &offer.itemName;
    case fSubType:
        return &offer.subType;
    case fOfferType:
        return &offer.offerType;
    case fOfferId:
        return &offer.offerId;
    case fSubscriberDiscount:
        return &offer.subscriberDiscount;
    case fGiftable:
        return &offer.giftable;
    case fOfferPath:
        return &offer.offerPath;
    case fDisplayName:
        return &offer.displayName;
    case fReleaseDate:
        return &offer.releaseDate;
    default:
        return nullptr;
    }
}

struct OfferState {
    unsigned found = 0; // bit per Field: its first node has been seen
    std::vector<char> localeFound;
};

} // namespace

std::vector<CatalogOffer> readCatalogOffers(const JsonDocument& document) {
    std::vector<CatalogOffer> offers;
    std::vector<OfferState> states;
    bool offersSeen = false;

    // The names of the nodes that lead to the current one, level 1 being a member of the root.
    // getValue's walk only ever descends one level at a time, so a node more than one level
    // below the chain cannot be reached by any path and leaves the chain alone.
    std::vector<std::string> chain;
    const int count = document.nodeCount();
    for (int position = 2; position <= count; ++position) {
        JsonNode node = document.nodeAt(position);
        const int level = node.depth - 1;
        if (level < 1 || level > static_cast<int>(chain.size()) + 1) {
            continue;
        }
        chain.resize(static_cast<std::size_t>(level - 1));
        // Only the first five levels take part in the paths read here.
        chain.push_back(level <= 5 ? std::move(node.name) : std::string());
        if (chain[0] != "offers") {
            continue;
        }
        if (level == 1) {
            if (!offersSeen) {
                offersSeen = true;
                offers.resize(static_cast<std::size_t>(containerCount(node)));
                states.resize(offers.size());
            }
            continue;
        }
        const long index = elementIndex(chain[1]);
        if (index < 0 || index >= static_cast<long>(offers.size()) || level < 3) {
            continue;
        }
        CatalogOffer& offer = offers[static_cast<std::size_t>(index)];
        OfferState& state = states[static_cast<std::size_t>(index)];

        int field = -1;
        if (level == 3) {
            field = fieldAtLevel3(chain[2]);
        } else if (level == 4) {
            field = fieldAtLevel4(chain[2], chain[3]);
            if (field < 0 && chain[2] == "softwareLocales" && (state.found & (1u << fLocales))) {
                const long j = elementIndex(chain[3]);
                if (j >= 0 && j < static_cast<long>(offer.locales.size()) &&
                    !state.localeFound[static_cast<std::size_t>(j)]) {
                    state.localeFound[static_cast<std::size_t>(j)] = 1;
                    offer.locales[static_cast<std::size_t>(j)] = std::move(node.value);
                }
                continue;
            }
        } else if (level == 5 && chain[2] == "platforms" && chain[3] == "[0]" &&
                   chain[4] == "releaseDate") {
            field = fReleaseDate;
        }
        if (field < 0 || (state.found & (1u << field))) {
            continue;
        }
        state.found |= 1u << field;
        if (field == fLocales) {
            const int locales = containerCount(node);
            offer.locales.assign(static_cast<std::size_t>(locales), std::string());
            state.localeFound.assign(static_cast<std::size_t>(locales), 0);
        } else {
            *fieldText(offer, field) = std::move(node.value);
        }
    }
    return offers;
}

} // namespace pricewren
