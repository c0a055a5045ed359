/*
 * Tests the store-page address builder, which appends a row's path to a fixed prefix under the
 * given host, and the platform URL opener, which may hand only http and https addresses to its
 * hook.
 */
#include "listui/store_page.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(StorePageTest, TheAddressJoinsHostAndPathAsTheyAre) {
    struct Case {
        const char* path; // "": no current row
        const char* address;
    };
    // Paths go in byte for byte: nothing is escaped or decoded, not %41 and not the reserved
    // characters.
    const Case cases[] = {
        {"", "https://store.example.test:8443/usa/zh-tw/store"}, // the front page
        {"/mass-effect/mass-effect-3/standard-edition",
         "https://store.example.test:8443/usa/zh-tw/store/mass-effect/mass-effect-3/"
         "standard-edition"},
        {"/fifa/fifa-21/ultimate",
         "https://store.example.test:8443/usa/zh-tw/store/fifa/fifa-21/ultimate"},
        {"/bf/bf1/a_b~c%41!$&'()*+,;=:@",
         "https://store.example.test:8443/usa/zh-tw/store/bf/bf1/a_b~c%41!$&'()*+,;=:@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(storePageAddress("store.example.test:8443", c.path), c.address);
    }
}

TEST(StorePageTest, OnlyWebAddressesReachTheBrowser) {
    std::vector<std::string> opened;
    // The hook records what would reach the browser and always reports success, so a false result
    // can only come from openUrl refusing the address.
    platform::setOpenUrlHook([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    for (const char* address :
         {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://h/x"}) {
        EXPECT_FALSE(platform::openUrl(address)) << address;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(platform::openUrl("http://h/x"));
    // The hook is reset so that later tests do not write into this test's vector.
    platform::setOpenUrlHook(nullptr);
}

} // namespace
} // namespace pricewren
