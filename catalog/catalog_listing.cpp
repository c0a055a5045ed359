#include "catalog/catalog_listing.h"

#include "catalog/catalog_offers.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/core/utf8.h"
#include "support/json/json_document.h"
#include "support/json/json_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pricewren {

namespace {

// Rows cross to the list in about this many batches.
constexpr int batchesPerListing = 4;
constexpr std::size_t smallestBatch = 256;

struct TypeInfo {
    std::string_view offerType;
    std::string_view label;
    int OfferTypeCounts::*counter;
};

constexpr TypeInfo typeTable[] = {
    {"Base Game", "本体", &OfferTypeCounts::baseGames},
    {"Extra Content", "DLC", &OfferTypeCounts::dlc},
    {"Bundle", "同捆包", &OfferTypeCounts::bundles},
    {"Fictional Currency", "内购", &OfferTypeCounts::inGamePurchases},
    {"Subscription", "订阅", &OfferTypeCounts::subscriptions},
};

const TypeInfo* typeInfo(std::string_view offerType) {
    for (const auto& info : typeTable) {
        if (info.offerType == offerType) {
            return &info;
        }
    }
    return nullptr;
}

std::string joinLocales(const std::vector<std::string>& locales) {
    std::string out;
    for (std::size_t j = 0; j < locales.size(); ++j) {
        if (j > 0) {
            out += ',';
        }
        out += locales[j];
    }
    return out;
}

} // namespace

bool isListedOffer(const CatalogOffer& offer) {
    const bool candidate = offer.isPurchasable == "Y" || contains(offer.itemName, "ROW") ||
                           offer.subType == "On the House";
    return candidate && !contains(offer.subType, "Trial") && offer.offerType != "DEMO";
}

std::string typeLabel(const CatalogOffer& offer, const OnSalePaths& onSale) {
    const TypeInfo* info = typeInfo(offer.offerType);
    std::string label(info ? info->label : std::string_view());
    label += '(';
    if (offer.subscriberDiscount == "Y") {
        label += 'D';
    }
    if (offer.giftable == "Y") {
        label += 'G';
    }
    // The offer is on sale when its path ends one of the on-sale paths: /a/sale is not on sale
    // because /a/sale-game is. An offer without a path is never on sale.
    if (onSale.endsOne(offer.offerPath)) {
        label += 'S';
    }
    label += ')';
    return removeAll(label, "()");
}

std::string cleanDisplayName(std::string_view rawName) {
    // The name as written in the catalog: JSON escapes decoded, the one HTML entity the store
    // leaves in names undone, and only bytes that are no UTF-8 dropped ("Who? What?" keeps its
    // question marks).
    return replaceAll(replaceInvalidUtf8(json::decodeStringValue(rawName), ""), "&amp;", "&");
}

GameRow offerRow(const CatalogOffer& offer, const OnSalePaths& onSale) {
    GameRow row;
    row[column::offerId] = offer.offerId;
    row[column::typeLabel] = typeLabel(offer, onSale);
    row[column::itemName] = offer.itemName;
    row[column::displayName] = cleanDisplayName(offer.displayName);
    // The row is read, searched and sorted by this column: without a display name it shows the
    // item name rather than nothing.
    if (row[column::displayName].empty()) {
        row[column::displayName] = offer.itemName;
    }
    row[column::offerPath] = offer.offerPath;
    row[column::releaseDate] = offer.releaseDate.substr(0, offer.releaseDate.find('T'));
    row[column::locales] = joinLocales(offer.locales);
    return row;
}

std::string progressCaption(int index, int total) {
    const double share = total > 0 ? static_cast<double>(index) / total * 100.0 : 0.0;
    return concatTexts({loadingItemsCaption, formatNumber(roundHalfAway(share, 2)), "%"});
}

std::string summaryCaption(std::string_view titleText, const OfferTypeCounts& counts,
                           std::string_view onSaleTotal) {
    // A total the store did not give (the on-sale list failed) or gave as no number is not
    // left as an empty count: the title says it is unknown.
    const bool isCount = !onSaleTotal.empty() && onSaleTotal.size() <= 18 &&
                         onSaleTotal.find_first_not_of("0123456789") == std::string_view::npos;
    return concatTexts({titleText, "  -  游戏本体:", formatInteger(counts.baseGames), " DLC:",
                        formatInteger(counts.dlc), " 同捆包:", formatInteger(counts.bundles),
                        " 内购:", formatInteger(counts.inGamePurchases),
                        " 订阅:", formatInteger(counts.subscriptions),
                        " 正在打折:", isCount ? onSaleTotal : unknownOnSaleTotal});
}

std::string freeGamesMessage(const std::vector<std::string>& entries) {
    std::string text = "当前本店招待游戏为:\r\n";
    for (const auto& entry : entries) {
        text += "\r\n";
        text += entry;
    }
    text += "\r\n\r\n可通过括号内ID判断入库区域\r\n\r\n=================================\r\n\r\n"
            "类型说明: \r\n\r\nD: 当账户订阅Origin Access会员时可享受额外10%折扣\r\n\r\n"
            "G: 该游戏可以以礼物方式购买\r\n\r\nS: 该游戏当前正在打折";
    return text;
}

CatalogListing listCatalog(LargeText&& catalogText, const OnSalePaths& onSale,
                           const std::vector<std::string>& listedIds, std::stop_token stop,
                           const ListingSink& sink) {
    CatalogListing listing;
    if (sink.caption) {
        sink.caption(std::string(parsingCaption));
    }
    std::vector<CatalogOffer> offers;
    {
        JsonDocument document;
        const bool parsed = document.parse(catalogText);
        // The text is not used again; giving it back now keeps the peak memory down.
        catalogText.clear();
        if (!parsed) {
            return listing;
        }
        offers = readCatalogOffers(document);
    }
    listing.parsed = true;

    std::unordered_set<std::string> seenIds(listedIds.begin(), listedIds.end());
    const int total = static_cast<int>(offers.size());
    const std::size_t batchSize = std::max(smallestBatch, offers.size() / batchesPerListing + 1);
    std::vector<GameRow> batch;
    auto handOver = [&] {
        if (!batch.empty() && sink.rows) {
            sink.rows(std::move(batch));
        }
        batch.clear();
    };
    long long shownWhole = -1;
    for (int i = 0; i < total; ++i) {
        if (stop.stop_requested()) {
            return listing;
        }
        CatalogOffer& offer = offers[static_cast<std::size_t>(i)];
        if (!isListedOffer(offer) || !seenIds.insert(offer.offerId).second) {
            continue;
        }
        // The caption follows the share in whole percents; each text shown is the exact one
        // for the offer at which it changed.
        const double share = static_cast<double>(i) / total * 100.0;
        const auto whole = static_cast<long long>(std::floor(roundHalfAway(share, 2)));
        if (whole != shownWhole) {
            shownWhole = whole;
            if (sink.caption) {
                sink.caption(progressCaption(i, total));
            }
        }

        GameRow row = offerRow(offer, onSale);
        if (const TypeInfo* info = typeInfo(offer.offerType)) {
            ++(listing.counts.*(info->counter));
        }
        if (offer.subType == "On the House") {
            listing.freeGames.push_back(
                concatTexts({cleanDisplayName(offer.displayName), " (", offer.itemName, ")"}));
        }
        listing.labels.push_back(row[column::typeLabel]);
        batch.push_back(std::move(row));
        offer = CatalogOffer();
        if (batch.size() >= batchSize) {
            handOver();
        }
    }
    handOver();
    listing.complete = true;
    return listing;
}

std::vector<std::intptr_t> saleOrderKeys(const std::vector<std::string>& labels) {
    std::vector<std::intptr_t> keys;
    keys.reserve(labels.size());
    for (const std::string& label : labels) {
        keys.push_back(contains(label, "S") ? 11 : 0);
    }
    return keys;
}

} // namespace pricewren
