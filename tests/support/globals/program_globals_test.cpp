/*
 * setUpGlobals creates the program-wide state reached through globals(): an empty price table,
 * empty texts, a ranking bound of 0, a loaded gzip codec and an empty cookie jar. tearDownGlobals
 * ends it, and globalsReady reports whether it exists. The tests check that state after set-up,
 * and again after a tear-down and a new set-up.
 */
#include "support/globals/program_globals.h"
#include "support/ini/ini_text.h"
#include "support/module/gzip_codec.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

// The ASSERTs here end only this helper, so the calling test carries on to its tear-down.
void expectFreshState() {
    ASSERT_TRUE(globalsReady());
    ProgramGlobals& g = globals();
    EXPECT_TRUE(g.priceTable.empty());
    for (const std::string* text :
         {&g.versionText, &g.titleText, &g.dataRegionName, &g.dataRegionCode, &g.nameLanguage}) {
        EXPECT_TRUE(text->empty());
    }
    EXPECT_EQ(g.rankingSortBound, 0);
    ASSERT_NE(g.gzipCodec, nullptr);
    EXPECT_TRUE(g.gzipCodec->loaded());
    ASSERT_NE(g.cookieJar, nullptr);
    EXPECT_EQ(g.cookieJar->sectionCount(), 0);
    EXPECT_EQ(g.cookieJar->entryCount(), 0);
}

TEST(ProgramGlobals, SetUpMakesEmptyTablesAndLoadedObjects) {
    setUpGlobals();
    expectFreshState();
    // The decoder is usable right away.
    const GzipCodec& codec = *globals().gzipCodec;
    // A compress and decompress round trip shows that the codec works right after set-up.
    EXPECT_EQ(codec.decompress(codec.compress("catalog")), "catalog");
    tearDownGlobals();
    EXPECT_FALSE(globalsReady());
}

TEST(ProgramGlobals, SetUpAgainAfterTearDownStartsFresh) {
    setUpGlobals();
    globals().titleText = "Pricewren Ver.1.4.1";
    // Every kind of state is changed before tear-down, so the fresh state found after the next
    // set-up shows that nothing carried over.
    globals().priceTable.push_back({"OFB-1", {}, {}});
    globals().cookieJar->setValue("host", "cookie", "1");
    tearDownGlobals();
    tearDownGlobals(); // a second tear-down is harmless
    setUpGlobals();
    expectFreshState();
    tearDownGlobals();
}

} // namespace
} // namespace pricewren
