#include "catalog/catalog_offers.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/json/json_document.h"
#include "tests/catalog/listing_fixture.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

// What the listing would read with one getValue walk per path.
std::vector<CatalogOffer> readByPaths(const JsonDocument& doc) {
    std::vector<CatalogOffer> out;
    const int n = doc.memberCount("offers");
    for (int i = 0; i < n; ++i) {
        const std::string o = "offers[" + formatInteger(i) + "].";
        CatalogOffer offer;
        offer.isPurchasable = doc.getValue(o + "countries.isPurchasable");
        offer.itemName = doc.getValue(o + "itemName");
        offer.subType = doc.getValue(o + "gameDistributionSubType");
        offer.offerType = doc.getValue(o + "offerType");
        offer.offerId = doc.getValue(o + "offerId");
        offer.subscriberDiscount = doc.getValue(o + "countries.hasSubscriberDiscount");
        offer.giftable = doc.getValue(o + "countries.giftable");
        offer.offerPath = doc.getValue(o + "offerPath");
        offer.displayName = doc.getValue(o + "i18n.displayName");
        offer.releaseDate = doc.getValue(o + "platforms[0].releaseDate");
        const int locales = doc.memberCount(o + "softwareLocales");
        for (int j = 0; j < locales; ++j) {
            offer.locales.push_back(doc.getValue(o + "softwareLocales[" + formatInteger(j) + "]"));
        }
        out.push_back(offer);
    }
    return out;
}

void expectSameAsPaths(const std::string& text) {
    JsonDocument doc;
    doc.parse(text);
    const auto fast = readCatalogOffers(doc);
    const auto slow = readByPaths(doc);
    ASSERT_EQ(fast.size(), slow.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fast[i].isPurchasable, slow[i].isPurchasable);
        EXPECT_EQ(fast[i].itemName, slow[i].itemName);
        EXPECT_EQ(fast[i].subType, slow[i].subType);
        EXPECT_EQ(fast[i].offerType, slow[i].offerType);
        EXPECT_EQ(fast[i].offerId, slow[i].offerId);
        EXPECT_EQ(fast[i].subscriberDiscount, slow[i].subscriberDiscount);
        EXPECT_EQ(fast[i].giftable, slow[i].giftable);
        EXPECT_EQ(fast[i].offerPath, slow[i].offerPath);
        EXPECT_EQ(fast[i].displayName, slow[i].displayName);
        EXPECT_EQ(fast[i].releaseDate, slow[i].releaseDate);
        EXPECT_EQ(fast[i].locales, slow[i].locales);
    }
}

TEST(CatalogOffers, OneWalkReadsWhatEachPathQueryReads) {
    const std::string cases[] = {
        // Members in any order, missing members, strings with escapes.
        R"({"offers":[{"offerId":"A","i18n":{"displayName":"x\"y"},"countries":{"giftable":"Y"}},)"
        R"({"countries":{"isPurchasable":"Y"},"offerId":"B","softwareLocales":["a","b"]}]})",
        // Duplicate keys: the first node in document order wins, also across a repeated array.
        R"({"offers":[{"offerId":"first","offerId":"second"}],)"
        R"("offers":[{"offerId":"ignored","itemName":"late"},{"offerId":"beyond"}]})",
        // Locales that are not an array, an array with holes, a second platform only.
        R"({"offers":[{"softwareLocales":"en_US","platforms":[{},{"releaseDate":"2001"}]},)"
        R"({"softwareLocales":["a",,"c"],"platforms":[{"releaseDate":"2002T1"}]}]})",
        // An object whose keys look like indexes.
        R"({"offers":{"[0]":{"offerId":"obj"},"[00]":{"offerId":"zero"}}})",
        // Members named like the wanted ones at the wrong depth.
        R"({"offerId":"top","offers":[{"x":{"offerId":"deep"},"offerId":"right"}]})",
        // Root array and no offers at all.
        R"([{"offers":[{"offerId":"inner"}]}])",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        expectSameAsPaths(text);
    }
}

TEST(CatalogOffers, TruncatedCatalogsReadTheSameAsPathQueries) {
    // Documents cut short leave unclosed containers with unusual depths behind.
    const std::string full = testing::readFixture("listing.json");
    ASSERT_FALSE(full.empty());
    for (std::size_t cut = 1; cut < full.size(); cut += 37) {
        SCOPED_TRACE(cut);
        expectSameAsPaths(full.substr(0, cut));
    }
    expectSameAsPaths(full);
}

TEST(CatalogOffers, FixtureValuesAreRawTexts) {
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(testing::readFixture("listing.json")));
    const auto offers = readCatalogOffers(doc);
    ASSERT_EQ(offers.size(), 11u);
    EXPECT_EQ(offers[0].displayName, "Alpha &amp; Co?");
    EXPECT_EQ(offers[0].releaseDate, "2019-11-15T00:00:00Z");
    EXPECT_EQ(offers[0].locales, (std::vector<std::string>{"en_US", "zh_TW"}));
    EXPECT_EQ(offers[5].displayName, "Coins \\u00e9");
    EXPECT_EQ(offers[8].isPurchasable, "");
}

} // namespace
} // namespace pricewren
