/*
 * Tests the catalog generator behind the JSON tests. Its output must depend only on the options,
 * the name-language switch must change only display names, and a 2000-offer catalog read back
 * through JsonDocument must contain every offer kind and name form the listing handles. make is a
 * shorthand that fills CatalogOptions.
 */
#include "support/json/json_document.h"
#include "tools/catalog_gen/catalog_generator.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace pricewren {
namespace {

// Sets only offer count, seed and name language, leaving other options at their defaults.
GeneratedCatalog make(int offers, unsigned seed, bool chinese) {
    CatalogOptions options;
    options.offers = offers;
    options.seed = seed;
    options.chineseNames = chinese;
    return generateCatalog(options);
}

TEST(CatalogGeneratorTest, SameSeedSameCatalogAndLanguagesShareIdsAndPaths) {
    const GeneratedCatalog english = make(400, 9, false);
    // The same seed reproduces identical JSON text, and a different seed changes it.
    EXPECT_EQ(make(400, 9, false).json, english.json);
    EXPECT_NE(make(400, 10, false).json, english.json);
    const GeneratedCatalog chinese = make(400, 9, true);
    // Positions must line up, since the loop below pairs offers by index across the two languages.
    ASSERT_EQ(chinese.offers.size(), english.offers.size());
    int differentNames = 0;
    for (std::size_t i = 0; i < english.offers.size(); ++i) {
        const GeneratedOffer& e = english.offers[i];
        const GeneratedOffer& c = chinese.offers[i];
        EXPECT_EQ(e.offerId, c.offerId);
        EXPECT_EQ(e.offerPath, c.offerPath);
        EXPECT_EQ(e.offerType, c.offerType);
        EXPECT_EQ(e.itemName, c.itemName);
        EXPECT_EQ(e.purchasable, c.purchasable);
        EXPECT_EQ(e.softwareLocales, c.softwareLocales);
        // A bool adds as 0 or 1, so this counts offers whose display names differ.
        differentNames += e.displayName != c.displayName;
    }
    // The bound requires most of the 400 names to differ, not all of them.
    EXPECT_GT(differentNames, 350);
}

// The listing's rules need every kind of offer to turn up; check a catalog of ordinary size
// carries each of them, read back through the JSON reader.
TEST(CatalogGeneratorTest, CatalogCarriesEveryCaseTheListingHandles) {
    const GeneratedCatalog catalog = make(2000, 1, true);
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(catalog.json));
    ASSERT_EQ(doc.memberCount("offers"), 2000);
    std::set<std::string> types;
    std::set<std::string> subTypes;
    // Counts how often each id occurs, so duplicated ids can be found after the loop.
    std::map<std::string, int> ids;
    // Each counter tallies offers that show one feature; all of them must end above zero.
    int row = 0, noLocales = 0, noGiftable = 0, notPurchasable = 0, fullWidthColon = 0,
        brackets = 0, ampersands = 0, escapes = 0, questionMarks = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string at = "offers[" + std::to_string(i) + "]";
        types.insert(doc.getValue(at + ".offerType"));
        subTypes.insert(doc.getValue(at + ".gameDistributionSubType"));
        ++ids[doc.getValue(at + ".offerId")];
        row += doc.getValue(at + ".itemName").find("ROW") != std::string::npos;
        noLocales += doc.memberCount(at + ".softwareLocales") == 0;
        int type = 0;
        // A missing path leaves type 0, so noGiftable counts offers that have no giftable field.
        doc.getValue(at + ".countries.giftable", &type);
        noGiftable += type == 0;
        notPurchasable += doc.getValue(at + ".countries.isPurchasable") == "N";
        const std::string name = doc.getValue(at + ".i18n.displayName");
        fullWidthColon += name.find("\xEF\xBC\x9A") != std::string::npos;
        brackets += name.find("\xE3\x80\x8A") != std::string::npos;
        ampersands += name.find("&amp;") != std::string::npos;
        escapes += name.find("\\u") != std::string::npos;
        questionMarks += name.find('?') != std::string::npos;
    }
    for (const char* type :
         {"Base Game", "Extra Content", "Bundle", "Fictional Currency", "Subscription", "DEMO"}) {
        EXPECT_TRUE(types.count(type)) << type;
    }
    // More than six distinct types means types beyond the six listed also occur.
    EXPECT_GT(types.size(), 6u);
    for (const char* sub : {"Normal Game", "Limited Trial", "Game Time Trial", "On the House"}) {
        EXPECT_TRUE(subTypes.count(sub)) << sub;
    }
    // Number of ids that occur more than once.
    int duplicated = 0;
    for (const auto& [id, count] : ids) {
        duplicated += count > 1;
    }
    for (const int seen : {duplicated, row, noLocales, noGiftable, notPurchasable, fullWidthColon,
                           brackets, ampersands, escapes, questionMarks}) {
        EXPECT_GT(seen, 0);
    }
    // About a hundred nodes per offer, as a store record has.
    EXPECT_GT(doc.nodeCount() / 2000, 80);
    // Integer division, so these bounds check the whole-number average of nodes per offer.
    EXPECT_LT(doc.nodeCount() / 2000, 130);
}

} // namespace
} // namespace pricewren
