#include "listui/store_page.h"
#include "platform/platform.h"
#include "support/http/endpoints.h"
#include "tests/fakes/fake_window.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(StorePageTest, OpensTheCurrentRowsPageThroughThePlatform) {
    overrideEndpoint(Service::StoreWeb, Endpoint{"https", "store.example.test:8443"});
    std::vector<std::string> opened;
    platform::setOpenUrlHook([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    fakes::FakeWindow window;
    GameList& list = window.gameList();
    const char* paths[] = {"/mass-effect/mass-effect-3/standard-edition", "/fifa/fifa-21/ultimate",
                           "/bf/bf1/a_b~c%41!$&'()*+,;=:@"};
    for (const char* path : paths) {
        list.setCell(list.insertRow("Origin.OFR.50.1"), column::offerPath, path);
    }
    struct Case {
        int current;
        const char* address;
    };
    const Case cases[] = {
        {-1, "https://store.example.test:8443/usa/zh-tw/store"}, // no current row: front page
        {0, "https://store.example.test:8443/usa/zh-tw/store/mass-effect/mass-effect-3/"
            "standard-edition"},
        {1, "https://store.example.test:8443/usa/zh-tw/store/fifa/fifa-21/ultimate"},
        {2, "https://store.example.test:8443/usa/zh-tw/store/bf/bf1/a_b~c%41!$&'()*+,;=:@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        opened.clear();
        list.setCurrentRow(c.current);
        openStorePage(window);
        EXPECT_EQ(opened, std::vector<std::string>{c.address});
    }
    platform::setOpenUrlHook(nullptr);
    resetEndpoints();
}

TEST(StorePageTest, OnlyWebAddressesReachTheBrowser) {
    std::vector<std::string> opened;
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
    platform::setOpenUrlHook(nullptr);
}

} // namespace
} // namespace pricewren
